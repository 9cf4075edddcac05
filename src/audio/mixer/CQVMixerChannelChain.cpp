// Effect chain files: the effects a user added to a channel, with their
// on/off state, mix, editor window and every parameter, one file per channel
// in the Settings folder ("fx_decka.zfx" ...). Lines end with CR LF.
//
// A chain file is outside input: an entry only ever names a plug-in of the
// external-effect registry (by name and file name, as AddEffect looks it
// up), never a library to load from the path written in the file; mixes,
// parameter ids and values are held to their ranges.
#include <libxml/tree.h>
#include <wx/string.h>

#include <algorithm>
#include <string>

#include "audio/mixer/CQVMixerChannel.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/QVLockedList.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "effects/EffectHelpers.h"
#include "effects/VSTEffect.h"

namespace {

constexpr char kChainLineEnd[] = "\r\n";
// Parameter texts are short; the plug-in host hands over at most this much.
constexpr int kParamTextSize = 256;
// Rows a parameter panel holds; later parameters have no slider to update.
constexpr int kPanelParameterRows = 127;
constexpr int kMixScale = 1000;

void AddAttribute(std::string& line, const char* name, const std::string& value) {
  line += name;
  line += "=\"";
  AppendXmlEscaped(line, value.c_str());
  line += "\" ";
}

void AddAttribute(std::string& line, const char* name, int value) {
  AddAttribute(line, name, std::to_string(value));
}

std::string AttrString(const xmlNode* node, const char* name) {
  wxString text;
  GetXmlAttrString(text, node, name, nullptr);
  return std::string(text.utf8_str().data());
}

void WriteEffect(std::string& out, CEffect* effect, int id) {
  // The walk holds the lock the render takes: changes still waiting for the
  // audio thread reach the plug-in now, so its texts match the values.
  if (auto* plugin = dynamic_cast<CVSTEffect*>(effect); plugin && plugin->IsReady())
    plugin->ApplyWaitingParameterChanges();
  int x = 0, y = 0;
  effect->GetEditorPosition(&x, &y);
  out += "<effect ";
  AddAttribute(out, "id", id);
  AddAttribute(out, "enabled", effect->IsActive() ? "yes" : "no");
  AddAttribute(out, "drywetmix", RoundToNearest(effect->GetDryWet() * kMixScale));
  AddAttribute(out, "editorvisible", effect->IsEditorVisible() ? "yes" : "no");
  AddAttribute(out, "x", x);
  AddAttribute(out, "y", y);
  AddAttribute(out, "type", effect->FType);
  AddAttribute(out, "componentid", effect->FComponentId);
  AddAttribute(out, "name", effect->FName);
  AddAttribute(out, "filename", effect->FFilename);
  out += ">";
  out += kChainLineEnd;
  const int count = effect->GetParameterCount();
  for (int i = 0; i < count; ++i) {
    char name[kParamTextSize] = {}, value[kParamTextSize] = {}, unit[kParamTextSize] = {};
    effect->DescribeParameter(i, name, value, unit, kParamTextSize);
    out += "<param ";
    AddAttribute(out, "id", i);
    AddAttribute(out, "val", effect->GetParameter(i));
    AddAttribute(out, "name", name);
    AddAttribute(out, "value", value);
    AddAttribute(out, "unit", unit);
    out += "/>";
    out += kChainLineEnd;
  }
  out += "</effect>";
  out += kChainLineEnd;
}

// The saved parameters of one effect, applied after the effect was added.
void ApplyParameters(CEffect* effect, const xmlNode* element) {
  const int count = effect->GetParameterCount();
  for (const xmlNode* node = element->children; node; node = node->next) {
    if (!IsXmlElement(node, "param")) continue;
    const int id = GetXmlAttrInt(node, "id", nullptr);
    if (id < 0 || id >= count) continue;
    // Plug-in parameters run 0..1 (stored x 1000); a hand-edited value
    // outside that is held at the nearer end.
    const int value = std::clamp(GetXmlAttrInt(node, "val", nullptr), 0, kMixScale);
    effect->SetParameter(id, value);
    if (id < kPanelParameterRows && effect->FOnParameterChanged) effect->FOnParameterChanged(effect, id, value);
  }
}

// An effect whose plug-in is not loaded (left out by the start-up guard, or
// not loadable now) keeps the saved parameters as they stand, so the next
// save writes them back unchanged.
void KeepParameters(CVSTEffect* effect, const xmlNode* element) {
  for (const xmlNode* node = element->children; node; node = node->next) {
    if (!IsXmlElement(node, "param")) continue;
    const int id = GetXmlAttrInt(node, "id", nullptr);
    const int value = std::clamp(GetXmlAttrInt(node, "val", nullptr), 0, kMixScale);
    effect->KeepParameter(id, value, AttrString(node, "name"), AttrString(node, "value"), AttrString(node, "unit"));
  }
}

}  // namespace

int CQVMixerChannel::SaveEffectChain(const char* path) {
  QVAtomicFile out;
  if (!path || !OpenXmlWriterA(out, path, 1)) return 0;
  std::string text = "<effects version=\"100\">";
  text += kChainLineEnd;
  // The locking walk: the render waits while the effects are read.
  FAddedEffects->BeginIteration(0);
  void* item = nullptr;
  for (int id = 0; FAddedEffects->GetNext(&item, nullptr, nullptr, 0); ++id)
    WriteEffect(text, static_cast<CEffect*>(item), id);
  FAddedEffects->EndIteration(0);
  text += "</effects>";
  text += kChainLineEnd;
  text += kChainLineEnd;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return out.Commit();
}

int CQVMixerChannel::LoadEffectChain(const char* path) {
  // A missing file is no error: the channel keeps no effects. A damaged one
  // is set aside (and the user told), so the save at shutdown cannot replace
  // it with an empty chain.
  if (!path || !QVFileSystem::FileExists(path)) return 0;
  xmlDoc* document = ReadXmlDocument(path);
  const xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
  if (!root || !IsXmlElement(root, "effects")) {
    if (document) CloseXmlFile(document);
    QVFileSystem::SetAsideBadFile(path);
    return 0;
  }
  for (const xmlNode* node = root->children; node; node = node->next) {
    if (!IsXmlElement(node, "effect")) continue;
    const int drywet = GetXmlAttrInt(node, "drywetmix", nullptr);
    const float mix = drywet < 0 ? 1.0f : static_cast<float>(std::min(drywet, kMixScale)) / kMixScale;
    CEffect* effect = nullptr;
    AddEffect(GetXmlAttrInt(node, "type", nullptr), -1, AttrString(node, "name"), AttrString(node, "filename"),
              GetXmlAttrInt(node, "componentid", nullptr), GetXmlAttrBool(node, "enabled", nullptr), mix,
              GetXmlAttrBool(node, "editorvisible", nullptr), GetXmlAttrInt(node, "x", nullptr),
              GetXmlAttrInt(node, "y", nullptr), &effect);
    auto* plugin = dynamic_cast<CVSTEffect*>(effect);
    if (plugin && !plugin->IsReady())
      KeepParameters(plugin, node);
    else if (effect)
      ApplyParameters(effect, node);
  }
  CloseXmlFile(document);
  return 1;
}
