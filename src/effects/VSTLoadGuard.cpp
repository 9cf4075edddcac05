/*
 * Keeps two lists in memory, the steps under way and the plug-ins left out, and rewrites the whole
 * guard file when either changes while the guard is on. Mark and Unmark bracket a step; Open turns
 * the marks it finds in the file into left-out entries, and Forgive takes such an entry away. A
 * third list holds what the user has yet to be told: Open and NoteLeftOut fill it, TakeMessage
 * empties it, and it is never written to the file. The lists have no lock, so the calls must come
 * from one thread.
 */
#include "effects/VSTLoadGuard.h"

#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"

namespace {

struct TMark {
  int id;
  std::string plugin;
  int stage;
};

struct TLeftOut {
  std::string name;  // empty: the plug-in, not one effect of it
  std::string plugin;
  int stage;
};

std::string g_path;
std::vector<TMark> g_marks;
std::vector<TLeftOut> g_leftOut;
// What the next message tells: plug-ins found to have stopped the last run,
// and effects left out since.
std::vector<TLeftOut> g_toTell;
// Close does not reset this, so an id handed out before a Close cannot match a mark made after the
// next Open. It starts at 1 because 0 means no mark.
int g_nextMark = 1;

// Anything but the first-processing stage counts as loading, so an unknown number in the file
// still gives a stage that StageText can word.
int ValidStage(int stage) { return stage == kVSTGuardFirstProcessing ? stage : kVSTGuardLoading; }

// A missing attribute reads as empty text, which makes Open skip the element.
std::string GuardAttrText(const xmlNode* node, const char* name) {
  XmlText value(GetXmlAttr(node, name));
  return value ? XmlChars(value) : "";
}

void AddElement(std::string& text, const char* element, const std::string& plugin, int stage) {
  text += "<";
  text += element;
  text += " filename=\"";
  // A path may hold characters such as & or a quotation mark, which would break the attribute if
  // written as they are.
  AppendXmlEscaped(text, plugin.c_str());
  text += "\" stage=\"" + std::to_string(stage) + "\" />\n";
}

// The file as it stands now; written before a marked step begins.
void Write() {
  // With the guard off there is no file to keep.
  if (g_path.empty()) return;
  std::string text = GetXmlFileStart();
  text += "<vstguard version=\"100\">\n";
  for (const TLeftOut& l : g_leftOut) AddElement(text, "leftout", l.plugin, l.stage);
  for (const TMark& m : g_marks) AddElement(text, "mark", m.plugin, m.stage);
  text += "</vstguard>\n";
  // A failed write is only logged: the caller goes on with its step, and a crash there may then
  // leave no mark.
  if (!WriteFileAtomically(g_path.c_str(), text.data(), text.size()))
    DebugLog("error: CVSTLoadGuard -- %s not written: plug-in loads are not guarded", g_path.c_str());
}

void AddLeftOut(const std::string& plugin, int stage) {
  // One entry per plug-in, and the first stage stays: an entry for loading is not changed by a
  // later mark for first processing.
  for (const TLeftOut& l : g_leftOut)
    if (l.plugin == plugin) return;
  g_leftOut.push_back({std::string(), plugin, stage});
}

}  // namespace

void CVSTLoadGuard::Open(const std::string& path) {
  // A second Open starts from empty lists instead of adding to those of the first.
  Close();
  if (path.empty()) return;
  g_path = path;
  xmlDoc* document = nullptr;
  xmlNode* node = nullptr;
  if (QVFileSystem::FileExists(path.c_str())) {
    if (!OpenXmlFile(path.c_str(), "vstguard", &document, &node, 1)) {
      QVFileSystem::SetAsideBadFile(path.c_str());
    } else {
      for (; node; node = node->next) {
        const bool mark = IsXmlElement(node, "mark");
        if (!mark && !IsXmlElement(node, "leftout")) continue;
        const std::string plugin = GuardAttrText(node, "filename");
        if (plugin.empty()) continue;
        const int stage = ValidStage(GetXmlAttrInt(node, "stage", nullptr));
        // A mark: the run that wrote it died there.
        if (mark && !CVSTLoadGuard::IsLeftOut(plugin)) {
          DebugLog("error: CVSTLoadGuard -- %s stopped the last run %s: it is left out", plugin.c_str(),
                   StageText(stage));
          g_toTell.push_back({std::string(), plugin, stage});
        }
        // Old "leftout" elements are carried over too, so an entry lasts from run to run until
        // Forgive removes it.
        AddLeftOut(plugin, stage);
      }
      CloseXmlFile(document);
    }
  }
  // g_marks is still empty here, so the old marks leave the file and stand in it as "leftout"
  // elements. When there was no file, this creates one without entries.
  Write();
}

void CVSTLoadGuard::Close() {
  g_path.clear();
  g_marks.clear();
  g_leftOut.clear();
  g_toTell.clear();
}

int CVSTLoadGuard::IsOn() { return g_path.empty() ? 0 : 1; }

int CVSTLoadGuard::Mark(const std::string& plugin, int stage) {
  if (g_path.empty()) return 0;
  const int id = g_nextMark++;
  g_marks.push_back({id, plugin, ValidStage(stage)});
  // The mark has to be in the file before the caller goes on, since a crash in the step leaves no
  // chance to write it.
  Write();
  return id;
}

void CVSTLoadGuard::Unmark(int mark) {
  if (mark == 0) return;
  // The search goes by id, not by plug-in: two steps of the same file can be under way, and ending
  // one must keep the other's mark.
  const auto it = std::find_if(g_marks.begin(), g_marks.end(), [mark](const TMark& m) { return m.id == mark; });
  if (it == g_marks.end()) return;
  g_marks.erase(it);
  Write();
}

int CVSTLoadGuard::IsLeftOut(const std::string& plugin, int* stage) {
  for (const TLeftOut& l : g_leftOut) {
    if (l.plugin != plugin) continue;
    if (stage) *stage = l.stage;
    return 1;
  }
  return 0;
}

void CVSTLoadGuard::Forgive(const std::string& plugin) {
  // remove_if moves the kept entries to the front and returns their end. If that is the list's
  // end, nothing matched and the file needs no rewrite.
  const auto it = std::remove_if(g_leftOut.begin(), g_leftOut.end(),
                                 [&plugin](const TLeftOut& l) { return l.plugin == plugin; });
  if (it == g_leftOut.end()) return;
  g_leftOut.erase(it, g_leftOut.end());
  DebugLog("CVSTLoadGuard -- %s is tried again", plugin.c_str());
  Write();
}

// Each plug-in gets one line in the message. An entry made by Open has no effect name and takes
// the first one given here; further effects of the same plug-in add nothing. The left-out list
// itself is not touched.
void CVSTLoadGuard::NoteLeftOut(const std::string& name, const std::string& plugin, int stage) {
  DebugLog("warning: CVSTLoadGuard -- %s (%s) left out: it stopped an earlier run %s", name.c_str(),
           plugin.c_str(), StageText(stage));
  for (TLeftOut& t : g_toTell) {
    if (t.plugin != plugin) continue;
    if (t.name.empty()) t.name = name;
    return;
  }
  g_toTell.push_back({name, plugin, stage});
}

std::string CVSTLoadGuard::TakeMessage() {
  if (g_toTell.empty()) return std::string();
  std::string text =
      "These VST plug-ins stopped the program on an earlier run and were left out:\n";
  for (const TLeftOut& t : g_toTell) {
    text += "\n";
    // With a name the line reads "Echo - /p/echo.so: it stopped the program ..."; without one it
    // starts at the path.
    if (!t.name.empty()) text += t.name + " - ";
    text += t.plugin + ": it stopped the program ";
    text += StageText(t.stage);
    text += ".";
  }
  text +=
      "\n\nTheir entries stay in the effect chains until you remove them. To try a plug-in "
      "again, add it from the effects menu.";
  // Only the notes go; the plug-ins stay left out.
  g_toTell.clear();
  return text;
}

const char* CVSTLoadGuard::StageText(int stage) {
  return stage == kVSTGuardFirstProcessing ? "during its first processing" : "while it was being loaded";
}
