/*
 * Keeps a counted array of effect entries and moves it to and from an XML file. Loading passes
 * each element through AddExtEffect, so the table limit is enforced in one place. Lookups return
 * pointers into the array itself, so a name or type changed through one is what the next save
 * writes.
 */
#include "effects/ExtEffects.h"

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

// Constructed before the application starts, alive for the whole run.
ExtEffectEntry g_extEffects[kMaxExtEffects];
// Slots at or beyond this count are leftovers to be ignored: ClearExtEffects only sets it to 0,
// and a later add overwrites the whole slot.
int g_extEffectCount = 0;

constexpr char kLineEnd[] = "\r\n";

std::string AttrText(const xmlNode* node, const char* name) {
  XmlText value(GetXmlAttr(node, name));
  std::string text = value ? XmlChars(value) : "";
  if (text.size() > static_cast<size_t>(kXmlAttrStringMaxBytes)) text.resize(kXmlAttrStringMaxBytes);
  return text;
}

// The caller passes the same scratch for each text to reuse its memory. Six bytes per input byte
// fit the longest predefined XML entities, plus one for the end mark: 3 bytes of text get 19.
void AppendEscaped(std::string& line, std::vector<char>& scratch, const std::string& text) {
  // An escaped text is at most kXmlAttrStringMaxBytes, cut at a whole character.
  scratch.assign(std::min(text.size() * 6 + 1, static_cast<size_t>(kXmlAttrStringMaxBytes) + 1), '\0');
  EscapeXmlText(text.c_str(), scratch.data(), static_cast<int>(scratch.size()));
  line += scratch.data();
}

}  // namespace

int AddExtEffect(const ExtEffectEntry& entry) {
  if (g_extEffectCount >= kMaxExtEffects) return 0;
  g_extEffects[g_extEffectCount++] = entry;
  return 1;
}

int GetExtEffectCount(int type) {
  if (type == -1) return g_extEffectCount;
  int count = 0;
  for (int i = 0; i < g_extEffectCount; ++i) count += g_extEffects[i].type == type ? 1 : 0;
  return count;
}

ExtEffectEntry* GetExtEffect(int n, int type) {
  if (n < 0 || n >= g_extEffectCount) return nullptr;
  if (type == -1) return &g_extEffects[n];
  for (int i = 0; i < g_extEffectCount; ++i) {
    if (g_extEffects[i].type != type) continue;
    // n counts down over the matches: for entries of types 2, 5, 2 and n = 1 of type 2, the first
    // match lowers n to 0 and the third entry is returned.
    if (n-- == 0) return &g_extEffects[i];
  }
  return nullptr;
}

void ClearExtEffects() { g_extEffectCount = 0; }

int LoadScannedEffects(const char* path) {
  xmlDoc* document = nullptr;
  xmlNode* node = nullptr;
  if (!path || !OpenXmlFile(path, "exteffects", &document, &node, 1)) return 0;
  int result = 1;
  for (; node; node = node->next) {
    if (!IsXmlElement(node, "exteffect")) continue;
    ExtEffectEntry entry;
    entry.type = GetXmlAttrInt(node, "type", nullptr);
    entry.subType = GetXmlAttrInt(node, "subType", nullptr);
    entry.componentId = GetXmlAttrInt(node, "componentId", nullptr);
    entry.name = AttrText(node, "name");
    entry.filename = AttrText(node, "filename");
    // A full table ends the reading, but entries already added stay, and the break still reaches
    // CloseXmlFile.
    if (!AddExtEffect(entry)) {
      result = 0;
      break;
    }
  }
  CloseXmlFile(document);
  return result;
}

int LoadScannedEffectsAtStart(const char* path) {
  if (!path || !QVFileSystem::FileExists(path)) return 1;
  xmlDoc* document = QVFileSystem::IsRegularFile(path) ? ReadXmlDocument(path) : nullptr;
  const xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
  // Evaluated before the document is closed, since root points into it.
  const bool readable = root && IsXmlElement(root, "exteffects");
  if (document) CloseXmlFile(document);
  if (!readable) {
    DebugLog("error: %s cannot be read; the list of plug-ins is made again by a scan", path);
    QVFileSystem::SetAsideBadFile(path);
    return 0;
  }
  // The result is dropped: the root has been checked, and a table that fills up does not make the
  // file bad.
  LoadScannedEffects(path);
  return 1;
}

int SaveScannedEffects(const char* path) {
  QVAtomicFile out;
  if (!path || !OpenXmlWriterA(out, path, 1)) return 0;
  out << "<exteffects version=\"100\">" << kLineEnd;
  std::string line;
  std::vector<char> scratch;
  for (int i = 0; i < g_extEffectCount; ++i) {
    const ExtEffectEntry& e = g_extEffects[i];
    line = "<exteffect type=\"" + std::to_string(e.type) + "\" subType=\"" +
           std::to_string(e.subType) + "\" componentId=\"" + std::to_string(e.componentId) +
           "\" name=\"";
    // A raw quote or ampersand in a text would break the XML, and the next start would set the
    // file aside.
    AppendEscaped(line, scratch, e.name);
    line += "\" filename=\"";
    AppendEscaped(line, scratch, e.filename);
    line += "\" />";
    line += kLineEnd;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  out << "</exteffects>" << kLineEnd;
  return out.Commit();
}
