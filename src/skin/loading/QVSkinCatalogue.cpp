/*
 * Finds the skins on disk, lists them under display keys and decides which one goes to LoadSkin.
 * ScanSkinFolders fills the one shared catalogue through ScanFolder, once the application has set
 * the user's folder. LoadBestSkin turns a key into a file path, compares the skin's size with the
 * display and falls back to the default skin when the key is unknown, too large or does not load.
 * OnReloadSkin and ChangeSkin both end in LoadBestSkin, one with the stored key and the other with
 * a requested key or name.
 */
#include "skin/loading/QVSkinCatalogue.h"

#include <libxml/tree.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/window.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "common/FileNoticeTexts.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
#include "common/QVPreferences.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/loading/SkinLoader.h"
#include "skin/windows/StandardDialogs.h"

namespace {

// Null until GetOrCreateSkinCatalogue runs; the loading functions below test for that and do
// nothing without it.
std::unique_ptr<QVSkinCatalogue> g_catalogue;
std::string g_userSkinsFolder;
QVPreferences* g_choicePreferences = nullptr;

// Cut to maxBytes at a character boundary.
std::string Cut(std::string text, size_t maxBytes) {
  if (text.size() > maxBytes) {
    // text[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte (10xxxxxx)
    // the cut would split a character, so it moves back to the lead byte. With a limit of 255 and
    // a two-byte character at 254 and 255, the cut moves to 254 and the character goes as a whole.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// The match is case-sensitive, so "Night.XML" is not listed. The length test comes first because
// compare throws when its start lies beyond the end of the string.
bool EndsWithXml(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0;
}

// Reads one skin file; false when it is no listable skin.
bool ReadSkinEntry(const std::string& path, QVSkinCatalogue::Entry& entry) {
  // The path must end in a four-character extension, which ScanFolder has checked with
  // EndsWithXml. "skins/night.xml" looks for "skins/night.bmp", then "skins/night.png". This is
  // done before parsing, so XML files without a picture are not opened.
  std::string picture = path.substr(0, path.size() - 4) + ".bmp";
  if (!QVFileSystem::FileExists(picture.c_str())) {
    picture.replace(picture.size() - 4, 4, ".png");
    if (!QVFileSystem::FileExists(picture.c_str())) return false;
  }
  xmlDoc* document = ReadXmlDocument(path.c_str());
  if (document == nullptr) return false;
  xmlNode* root = xmlDocGetRootElement(document);
  bool ok = false;
  if (root && IsXmlElement(root, "skin")) {
    XmlText name(GetXmlAttr(root, "skinname"));
    if (name) {
      entry.FSkinName = Cut(XmlChars(name), QVSkinCatalogue::kMaxNameBytes);
      entry.FPath = path;
      entry.FScreenWidth = GetXmlAttrInt(root, "screenwidth", nullptr);
      entry.FScreenHeight = GetXmlAttrInt(root, "screenheight", nullptr);
      ok = true;
    }
  }
  // Reached whether or not the root was accepted, so the document is closed on both paths. The
  // entry is filled only when true is returned.
  CloseXmlFile(document);
  return ok;
}

bool EqualNoCase(const std::string& a, const char* b) {
  return wxString::FromUTF8(a.c_str()).CmpNoCase(wxString::FromUTF8(b)) == 0;
}

void ClearOutputs(std::string* path, std::string* skinName, int* width, int* height) {
  if (path) path->clear();
  if (skinName) skinName->clear();
  if (width) *width = 0;
  if (height) *height = 0;
}

// Measures the display that holds the main window, whereas GetDefaultSkinName measures the primary
// one.
wxSize MainDisplayMode() { return GetCurrentDisplaySize(GetMainWindow()); }

}  // namespace

void QVSkinCatalogue::ScanFolder(const char* folder, const char* tag) {
  if (folder == nullptr) return;
  std::string base = folder;
  // One trailing separator is dropped because the paths below add their own: "skins/" becomes
  // "skins" and then "skins/night.xml".
  if (!base.empty() && base.back() == '\\')
    base.pop_back();
  else if (!base.empty() && base.back() == '/')
    base.pop_back();
  std::error_code error;
  std::filesystem::directory_iterator it(base, error);
  // A folder that is missing or can't be opened adds nothing and is no error for the caller.
  if (error) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (!EndsWithXml(name) || it->is_directory(error)) continue;
    const std::string path = base + "/" + name;
    if (path.size() > static_cast<size_t>(kMaxPathBytes)) continue;
    Entry entry;
    if (!ReadSkinEntry(path, entry)) continue;
    char key[kMaxKeyBytes + 1];
    // The size and tag keep variants of one skin apart: "Night" for 1280x800 in a folder tagged
    // "[u]" gives "Night (1280x800) [u]". The buffer holds 255 bytes and the text is cut there.
    if (tag && tag[0])
      std::snprintf(key, sizeof key, "%s (%dx%d) %s", entry.FSkinName.c_str(), entry.FScreenWidth,
                    entry.FScreenHeight, tag);
    else
      std::snprintf(key, sizeof key, "%s (%dx%d)", entry.FSkinName.c_str(), entry.FScreenWidth,
                    entry.FScreenHeight);
    // Two files of one folder with the same skin name and size share a key; the one read later
    // replaces the earlier.
    FEntries[Cut(key, kMaxKeyBytes)] = entry;
  }
}

int QVSkinCatalogue::FindByKey(const char* key, std::string* path, std::string* skinName,
                               int* width, int* height) const {
  // Emptied before the look-up, so a miss leaves no old values behind. For the same reason key
  // must not point into the path or skinName strings.
  ClearOutputs(path, skinName, width, height);
  if (key == nullptr) return 0;
  const auto found = FEntries.find(key);
  if (found == FEntries.end()) return 0;
  if (path) *path = found->second.FPath;
  if (skinName) *skinName = found->second.FSkinName;
  if (width) *width = found->second.FScreenWidth;
  if (height) *height = found->second.FScreenHeight;
  return 1;
}

int QVSkinCatalogue::FindBestFit(const char* name, const char* secondName, int screenWidth,
                                 int screenHeight, std::string* key) const {
  if (key) key->clear();
  // The largest fitting skin (optionally of one name) with a size above 0; the
  // first in key order wins a tie. A missing width or height (-1) fits every
  // screen but gives a size of 0 or less, or 1 when both are missing. Sizes
  // are 64-bit: skin files give any integer.
  auto best = [&](const char* wanted, long long* bestSize) -> const std::string* {
    const std::string* bestKey = nullptr;
    *bestSize = 0;
    for (const auto& [entryKey, entry] : FEntries) {
      if (entry.FScreenWidth > screenWidth || entry.FScreenHeight > screenHeight) continue;
      if (wanted && !EqualNoCase(entry.FSkinName, wanted)) continue;
      // On a 1920x1080 screen, 1024x768 (786432) loses to 1280x800 (1024000), and 1920x1200 was
      // already skipped for its height.
      const long long size = static_cast<long long>(entry.FScreenWidth) * entry.FScreenHeight;
      if (size > *bestSize) {
        bestKey = &entryKey;
        *bestSize = size;
      }
    }
    return bestKey;
  };
  long long size = 0;
  const std::string* found = nullptr;
  // Each later search runs only when the one before found nothing, so a small skin of the wanted
  // name beats a larger one of another name. The last search takes any name; callers that insist
  // on a name must compare it themselves.
  if (name && name[0]) found = best(name, &size);
  if (found == nullptr && secondName && secondName[0]) found = best(secondName, &size);
  if (found == nullptr) found = best(nullptr, &size);
  if (found == nullptr) return 0;
  if (key) *key = *found;
  return 1;
}

int QVSkinCatalogue::FindByFileName(const char* text, std::string* key) const {
  if (key) key->clear();
  if (text == nullptr) return 0;
  for (const auto& [entryKey, entry] : FEntries) {
    // A case-sensitive search in the whole path, folder names included. An empty text matches the
    // first entry.
    if (entry.FPath.find(text) != std::string::npos) {
      if (key) *key = entryKey;
      return 1;
    }
  }
  return 0;
}

void QVSkinCatalogue::FillChoice(wxChoice* choice, int clearFirst) const {
  if (choice == nullptr) return;
  if (clearFirst) choice->Clear();
  for (const auto& entry : FEntries) choice->Append(wxString::FromUTF8(entry.first.c_str()));
}

QVSkinCatalogue* GetSkinCatalogue() { return g_catalogue.get(); }

// The object is created once and not replaced here, so pointers and references to it stay good
// while the program runs.
QVSkinCatalogue& GetOrCreateSkinCatalogue() {
  if (!g_catalogue) g_catalogue = std::make_unique<QVSkinCatalogue>();
  return *g_catalogue;
}

// Must be set before the first scan that finds a skin; after that ScanSkinFolders returns before
// it reads the folder.
void SetUserSkinsFolder(const std::string& folder) { g_userSkinsFolder = folder; }

// Only the pointer is kept: the store must outlive later calls of OnReloadSkin.
void SetSkinChoicePreferences(QVPreferences* store) { g_choicePreferences = store; }

void ScanSkinFolders(wxChoice* choice) {
  QVSkinCatalogue& catalogue = GetOrCreateSkinCatalogue();
  // A scan that found nothing is repeated on the next call; to rescan a filled catalogue, call
  // Clear first.
  if (catalogue.Count() > 0) return;
  // Silences wxWidgets log messages until this function returns.
  wxLogNull quiet;
  const std::string program = GetProgramFolder().utf8_string();
  static const struct {
    const char* folder;
    const char* tag;
  } kFolders[] = {{"skins", nullptr},
                  {"skins-vrel", "[vrel]"},
                  {"skins-tazel", "[tazel]"},
                  {"skins-pinwhar", "[pinwhar]"}};
  for (const auto& folder : kFolders)
    catalogue.ScanFolder((program + "/" + folder.folder).c_str(), folder.tag);
  if (!g_userSkinsFolder.empty()) catalogue.ScanFolder(g_userSkinsFolder.c_str(), "[u]");
  catalogue.FillChoice(choice, 1);
}

void GetDefaultSkinName(std::string* key) {
  if (key == nullptr) return;
  key->clear();
  const QVSkinCatalogue* catalogue = GetSkinCatalogue();
  if (catalogue == nullptr) return;
  const wxSize mode = GetCurrentDisplaySize(nullptr);
  // FindBestFit falls back to other names, so the key may belong to another skin when no default
  // skin fits.
  catalogue->FindBestFit(kDefaultSkinName, nullptr, mode.GetWidth(), mode.GetHeight(), key);
}

void LoadBestSkin(const char* key) {
  const QVSkinCatalogue* catalogue = GetSkinCatalogue();
  if (catalogue == nullptr) return;
  std::string path;
  int width = 0;
  int height = 0;
  std::string defaultKey;
  // When the default isn't listed either, path stays empty and the size 0x0. The size check then
  // passes, LoadSkin returns at once, and the code below deals with it.
  if (!catalogue->FindByKey(key, &path, nullptr, &width, &height)) {
    GetDefaultSkinName(&defaultKey);
    catalogue->FindByKey(defaultKey.c_str(), &path, nullptr, &width, &height);
  }
  const wxSize mode = MainDisplayMode();
  // A stored key may name a skin chosen on a larger display. Here the size is compared with the
  // main window's display, and a missing size (-1) counts as fitting.
  if (width > mode.GetWidth() || height > mode.GetHeight()) {
    GetDefaultSkinName(&defaultKey);
    if (!catalogue->FindByKey(defaultKey.c_str(), &path, nullptr, &width, &height)) {
      ShowMessageBox("error - can not load any skin for your screen resolution!", wxString());
      return;
    }
  }
  wxWindow* main = GetMainWindow();
  LoadSkin(path.c_str(), main);
  // Visibility tells success: LoadSkin hides the window once it commits to a skin and shows it at
  // the end. A load that gives up earlier leaves a visible window as it was, so the fallback below
  // runs while the window is hidden, as at the program's start.
  if (main && main->IsShown()) {
    main->Refresh(false);
    return;
  }
  // The chosen skin did not load (its file damaged, say): the default one
  // stands in, and the user hears why.
  const std::string failed = path;
  // Looked up again, because defaultKey is still empty when the chosen key was found and fitted.
  GetDefaultSkinName(&defaultKey);
  if (catalogue->FindByKey(defaultKey.c_str(), &path, nullptr, nullptr, nullptr)) {
    LoadSkin(path.c_str(), main);
    if (main && main->IsShown() && path != failed)
      NoteFileProblem(FormatFileNotice(TQVFileNoticeText::kSkinReplaced, {wxString::FromUTF8(failed.c_str())}));
  }
  // Last resort: the window is shown without a skin, so the user is not left with a running
  // program and nothing on screen.
  if (main && !main->IsShown()) {
    main->Centre(wxBOTH);
    main->Show();
    ShowMessageBox("error - NO SKIN WAS LOADED", wxString());
  }
}

void OnReloadSkin(int, int, int) {
  if (g_choicePreferences == nullptr) return;
  char key[kPrefTextSize];
  // Without a stored setting the current skin stays.
  if (g_choicePreferences->GetString("UserInterface", key)) LoadBestSkin(key);
}

int ChangeSkin(const char* keyOrName) {
  const QVSkinCatalogue* catalogue = GetSkinCatalogue();
  if (catalogue == nullptr || keyOrName == nullptr || keyOrName[0] == 0) return 0;
  std::string key;
  if (!catalogue->FindByKey(keyOrName, nullptr, nullptr, nullptr, nullptr)) {
    // The text is no key, so it is tried as a skin name. Asking for "Blue" when only "Night" fits
    // gives the key of "Night"; the name check below turns that into 0 and the skin is left alone.
    const wxSize mode = MainDisplayMode();
    if (!catalogue->FindBestFit(keyOrName, nullptr, mode.GetWidth(), mode.GetHeight(), &key))
      return 0;
    // FindBestFit falls back to any skin; a request for a name gets that name.
    std::string name;
    catalogue->FindByKey(key.c_str(), nullptr, &name, nullptr, nullptr);
    if (wxString::FromUTF8(name.c_str()).CmpNoCase(wxString::FromUTF8(keyOrName)) != 0) return 0;
  } else {
    key = keyOrName;
  }
  LoadBestSkin(key.c_str());
  return 1;
}
