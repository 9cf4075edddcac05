/*
 * Moves key and MIDI mappings between two XML files, the lookup tables and the skin's controls. A
 * load clears its table, reads the file into a list of elements, then sets each mapping on both
 * the control and the table. A save goes the other way from the controls alone, building the same
 * kind of list and writing it as text. One reader and one formatter serve both files, steered by
 * the names NamesOf gives. Each load also remembers its path, and the matching save does nothing
 * for any other, so the load must come first.
 */
#include "controllers/ShortcutFiles.h"

#include <libxml/tree.h>

#include "common/DebugLog.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "controllers/Shortcuts.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/QVCustomControl.h"

namespace {

// The order of attributes is the order of the four integers in an element's children. The loaders
// index those by position, so moving a name here changes what they read.
struct TFileNames {
  const char* element;
  const char* child;
  const char* attributes[4];  // null: not read or written
};

const TFileNames& NamesOf(TShortcutFileKind kind) {
  static const TFileNames keyboard{"shortcut_kb", "key", {"code", "shift", "ch", nullptr}};
  static const TFileNames midi{"shortcut_midi", "midi", {"channel", "iskey", "keyorcc", "togglemode"}};
  return kind == TShortcutFileKind::kKeyboard ? keyboard : midi;
}

// The file each load read (or found missing, or set aside), the only one
// the save may write; empty: none.
std::string g_keyFileRead;
// Kept apart from the key file's path, so a damaged MIDI file that could not be set aside blocks
// only its own save.
std::string g_midiFileRead;

// Reads the file and, when it is damaged, sets it aside. The path when the
// file may be written later (read, missing, or moved out of the way), else "".
std::string ReadOrSetAside(const char* path, TShortcutFileKind kind,
                           std::vector<TShortcutFileElement>& elements) {
  if (!path) return std::string();
  const int outcome = ReadShortcutFile(path, kind, elements);
  // The save at shutdown writes a new file in place of a damaged one.
  if (outcome == kShortcutFileDamaged && !QVFileSystem::SetAsideBadFile(path)) return std::string();
  return path;
}

// A missing ch attribute reads -1 and becomes 32, a space; 65 stays 65.
int CharacterOf(int ch) { return ch >= 0 && ch <= 0xFFFF ? ch : 32; }

// Every control of the skin's actions, in action order, as the files list them.
template <typename Visit>
void ForEachActionControl(Visit visit) {
  for (int id = 1; id <= kLastShortcutActionId; ++id) {
    const int global = IsActionGlobal(id);
    // One loop covers both cases: a global action runs once with deck -1, any other with decks 0
    // to 3. Places without a control are skipped.
    for (int deck = global ? -1 : 0; deck <= (global ? -1 : 3); ++deck)
      if (QVCustomControl* control = FindShortcutControl(id, deck)) visit(id, deck, control);
  }
}

// Failures are logged and not returned, so the save functions cannot tell their caller. The text
// counts as saved only once Commit succeeds.
void WriteShortcutFile(const char* path, TShortcutFileKind kind,
                       const std::vector<TShortcutFileElement>& elements) {
  QVAtomicFile out;
  if (!OpenXmlWriterA(out, path)) {
    DebugLog("error: cannot write the shortcut file '%s'", path);
    return;
  }
  const std::string text = FormatShortcutFile(kind, elements);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out.Commit()) DebugLog("error: the shortcut file '%s' was not saved", path);
}

}  // namespace

int ReadShortcutFile(const char* path, TShortcutFileKind kind, std::vector<TShortcutFileElement>& out) {
  // Emptied before any test, so a missing or damaged file gives no elements even if the caller's
  // list held some.
  out.clear();
  if (!path || !QVFileSystem::FileExists(path)) return kShortcutFileMissing;
  xmlDoc* document = nullptr;
  xmlNode* root = nullptr;
  if (!OpenXmlFile(path, "settings", &document, &root, 0)) return kShortcutFileDamaged;
  const TFileNames& names = NamesOf(kind);
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (!IsXmlElement(node, names.element)) continue;
    TShortcutFileElement element;
    element.deck = GetXmlAttrInt(node, "deck", nullptr);
    if (element.deck < -1 || element.deck > 3) continue;
    XmlText action(GetXmlAttr(node, "action"));
    element.controlId = GetActionIdByName(XmlChars(action));
    if (element.controlId < 1) continue;
    for (const xmlNode* child = node->children; child; child = child->next) {
      if (!IsXmlElement(child, names.child)) continue;
      // A position without an attribute name keeps its -1, as the fourth value of a key line does.
      std::array<int, 4> values{-1, -1, -1, -1};
      for (int i = 0; i < 4; ++i)
        if (names.attributes[i]) values[i] = GetXmlAttrInt(child, names.attributes[i], nullptr);
      element.children.push_back(values);
    }
    out.push_back(std::move(element));
  }
  CloseXmlFile(document);
  return kShortcutFileRead;
}

std::string FormatShortcutFile(TShortcutFileKind kind, const std::vector<TShortcutFileElement>& elements) {
  const TFileNames& names = NamesOf(kind);
  std::string text = "<settings version=\"101\">\n";
  for (const TShortcutFileElement& element : elements) {
    text += "<";
    text += names.element;
    text += " action=\"";
    AppendXmlEscaped(text, GetActionName(element.controlId));
    text += "\"";
    // A global element has no deck attribute. The reader gets -1 for the missing one, which is
    // global again.
    if (element.deck != -1) text += " deck=\"" + std::to_string(element.deck) + "\"";
    // The count is for information: ReadShortcutFile does not read it and goes by the child lines
    // it finds.
    text += " keys=\"" + std::to_string(element.children.size()) + "\">\n";
    for (const std::array<int, 4>& values : element.children) {
      text += "\t<";
      text += names.child;
      for (int i = 0; i < 4; ++i)
        if (names.attributes[i])
          text += std::string(" ") + names.attributes[i] + "=\"" + std::to_string(values[i]) + "\"";
      text += " />\n";
    }
    text += "</";
    text += names.element;
    text += ">\n";
  }
  text += "</settings>\n";
  return text;
}

void LoadKeyboardShortcuts(const char* path) {
  ClearKeyShortcuts();
  std::vector<TShortcutFileElement> elements;
  // The path is remembered even when no element was read, so that a missing file can be created by
  // the save.
  g_keyFileRead = ReadOrSetAside(path, TShortcutFileKind::kKeyboard, elements);
  for (const TShortcutFileElement& element : elements) {
    QVCustomControl* control = FindShortcutControl(element.controlId, element.deck);
    if (!control) continue;
    const int slots = control->GetKeySlotCount();
    // Lines are matched to slots by position. With two slots, a third line is dropped; with one
    // line, the second slot is not touched.
    for (int i = 0; i < slots && i < static_cast<int>(element.children.size()); ++i) {
      const int code = element.children[i][0];
      const int shift = element.children[i][1];
      // Code 0 is an empty slot, not a key; hand-edited values outside the
      // table leave the slot empty.
      if (code < 1 || code >= kKeyShortcutCodes || shift < 0 || shift >= kKeyShortcutModifiers) {
        control->SetKeySlot(i, 0, 0, 32);
        continue;
      }
      control->SetKeySlot(i, code, shift, CharacterOf(element.children[i][2]));
      // The range test above also guards this index. If two lines name the same key, the later one
      // takes the table entry.
      g_keyShortcuts[code][shift] = {element.controlId, element.deck};
    }
  }
}

void LoadMidiShortcuts(const char* path) {
  ClearMidiShortcuts();
  std::vector<TShortcutFileElement> elements;
  g_midiFileRead = ReadOrSetAside(path, TShortcutFileKind::kMidi, elements);
  for (const TShortcutFileElement& element : elements) {
    QVCustomControl* control = FindShortcutControl(element.controlId, element.deck);
    if (!control || !control->GetMidiLearnable()) continue;
    for (const std::array<int, 4>& values : element.children) {
      const int channel = values[0];
      const int number = values[2];
      // Number -1 stands for a control without a mapping, so such a line ends here and maps
      // nothing.
      if (channel < 0 || channel >= kMidiShortcutChannels || number < 0 || number >= kMidiShortcutNumbers)
        continue;
      // A missing attribute reads -1, which counts as a note here because any value but 0 does,
      // while a missing togglemode counts as off because only values above 0 turn it on.
      const int isNote = values[1] != 0 ? 1 : 0;
      const int toggle = values[3] > 0 ? 1 : 0;
      control->SetMidiMapping(channel, isNote, number, toggle);
      auto& table = isNote ? g_midiNoteShortcuts : g_midiCCShortcuts;
      table[number][channel] = {element.controlId, element.deck, toggle, 0};
    }
  }
}

void SaveKeyboardShortcuts(const char* path) {
  // Compares the path text, so another spelling of the same file is not written either. When the
  // load left no path, the remembered text is empty and a real path does not match it.
  if (!path || g_keyFileRead != path) return;
  std::vector<TShortcutFileElement> elements;
  ForEachActionControl([&](int id, int deck, QVCustomControl* control) {
    const int slots = control->GetKeySlotCount();
    if (slots < 1) return;
    TShortcutFileElement element{id, deck, {}};
    for (int i = 0; i < slots; ++i) {
      int code = 0, shift = 0, ch = 32;
      control->GetKeySlot(i, &code, &shift, &ch);
      // Empty slots are written as well, with the values the control gives, because the loader
      // goes by position: a key in the second slot must stay the second line. The closing 0 has no
      // attribute name and is not written.
      element.children.push_back({code, shift, ch, 0});
    }
    elements.push_back(std::move(element));
  });
  WriteShortcutFile(path, TShortcutFileKind::kKeyboard, elements);
}

void SaveMidiShortcuts(const char* path) {
  if (!path || g_midiFileRead != path) return;
  std::vector<TShortcutFileElement> elements;
  ForEachActionControl([&](int id, int deck, QVCustomControl* control) {
    if (!control->GetMidiLearnable()) return;
    // One line is written for each learnable control, mapped or not.
    int channel = 0, isNote = 0, number = -1, toggle = 0;
    control->GetMidiMapping(&channel, &isNote, &number, &toggle);
    elements.push_back({id, deck, {{channel, isNote, number, toggle}}});
  });
  WriteShortcutFile(path, TShortcutFileKind::kMidi, elements);
}
