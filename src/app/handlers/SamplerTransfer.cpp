#include "app/handlers/SamplerTransfer.h"

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/core/SkinControlAccess.h"
#include "audio/players/CSamplerPlayer.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/LanguageTexts.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileSystem.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/vocabulary/SkinActions.h"

namespace {

constexpr int kPadCount = 8;
// A loop sent to a pad plays at this volume and without pitch change.
constexpr int kSentLoopVolume = 102;
// Loop lengths count in 64ths of a beat.
constexpr int kBeat64 = 64;

void WireSendLoopDropDowns() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    auto* list = FindSkinControlAs<CQVDropDownList>("dropdown_send_loop_to", deck);
    if (!list) continue;
    list->ClearItems();
    // An empty item would be a separator; before a language file is read
    // the text's name stands in.
    const wxString prompt = GetLanguageText(GetTextIdByName("txt_send_loop_to"));
    list->AddItem(prompt.empty() ? wxString("txt_send_loop_to") : prompt);
    for (int pad = 1; pad <= kPadCount; ++pad) list->AddItem(wxString::Format("Sampler %d", pad));
    list->SetSelection(0, 0);
    list->FAfterChangeCallback = OnSendLoopToChange;
  }
}

void LoadSampleElement(const xmlNode* node) {
  const int index = GetXmlAttrInt(node, "index", nullptr);
  if (index < 1 || index > kPadCount) return;
  const int loop = GetXmlAttrInt(node, "loop", nullptr);
  const int autoSync = GetXmlAttrInt(node, "autosync", nullptr);
  const int beats = GetXmlAttrInt(node, "beats", nullptr);
  const int pitch = GetXmlAttrInt(node, "pitch", nullptr);
  const int volume = GetXmlAttrInt(node, "volume", nullptr);
  wxString file;
  GetXmlAttrString(file, node, "file", nullptr);
  if (CQVSamplerSlotPanel* panel = g_samplerSlotPanels[index - 1])
    panel->LoadSample(file, volume, pitch, beats, autoSync, loop);
}

void WriteAttribute(std::string& line, const char* name, const std::string& value) {
  line += name;
  line += "=\"";
  line += value;
  line += "\" ";
}

void WriteAttribute(std::string& line, const char* name, int value) {
  WriteAttribute(line, name, std::to_string(value));
}

}  // namespace

void WireSamplerTransferRows(int pass) {
  if (pass == kWiringAfterLists) WireSendLoopDropDowns();
}

void LoadSamplerXml(const wxString& path) {
  const wxScopedCharBuffer utf8 = path.utf8_str();
  if (!QVFileSystem::FileExists(utf8.data())) return;
  xmlDoc* document = ReadXmlDocument(utf8.data());
  if (!document) return;
  const xmlNode* root = xmlDocGetRootElement(document);
  if (IsXmlElement(root, "sampler")) {
    for (const xmlNode* node = root->children; node; node = node->next)
      if (IsXmlElement(node, "sample")) LoadSampleElement(node);
  }
  CloseXmlFile(document);
}

void SaveSamplerXml(const wxString& path) {
  QVAtomicFile out;
  if (!OpenXmlWriter(out, path)) {
    DebugLog("SaveSamplerXml -- cannot write '%s'", static_cast<const char*>(path.utf8_str()));
    return;
  }
  out << "<sampler version=\"100\">\n";
  for (int pad = 0; pad < kPadCount; ++pad) {
    const CSamplerPlayer* player = g_samplers[pad];
    const CQVSamplerSlotPanel* panel = g_samplerSlotPanels[pad];
    if (!player || !panel || !player->IsLoaded() || player->GetFilePath().empty()) continue;
    std::string file;
    AppendXmlEscaped(file, player->GetFilePath().utf8_str().data());
    std::string line = "<sample ";
    WriteAttribute(line, "index", pad + 1);
    WriteAttribute(line, "file", file);
    WriteAttribute(line, "beats", player->GetBeats());
    WriteAttribute(line, "autosync", player->GetAutoSync());
    WriteAttribute(line, "loop", player->GetLoop());
    WriteAttribute(line, "pitch", panel->GetPitch());
    WriteAttribute(line, "volume", panel->GetVolume());
    out << line << "/>\n";
  }
  out << "</sampler>\n";
  if (!out.Commit()) DebugLog("SaveSamplerXml -- '%s' not saved", static_cast<const char*>(path.utf8_str()));
}

void OnSendLoopToChange(int selection, int, int deck) {
  if (deck < 0 || deck >= kDeckCount) return;
  // The drop-down always shows its prompt again.
  if (auto* list = FindSkinControlAs<CQVDropDownList>("dropdown_send_loop_to", deck)) list->SetSelection(0, 0);
  if (selection < 1 || selection > kPadCount) return;
  CSoundSource* source = g_decks[deck];
  CQVSamplerSlotPanel* panel = g_samplerSlotPanels[selection - 1];
  if (!source || !panel) return;
  const int length = source->GetLoopLength();
  if (length < 1) return;
  const int beats64 = source->GetLoopBeats64();
  if (beats64 < 1) return;
  // Loops shorter than a beat are repeated to fill one beat.
  const int copies = beats64 >= kBeat64 ? 1 : kBeat64 / beats64;
  const int beats = beats64 >= kBeat64 ? beats64 / kBeat64 : 1;
  const std::size_t loopValues = 2 * static_cast<std::size_t>(length);
  std::vector<int16_t> frames(loopValues * copies);
  source->CopyFrames16(frames.data(), source->GetLoopStart(), length);
  for (int copy = 1; copy < copies; ++copy)
    std::copy(frames.begin(), frames.begin() + loopValues, frames.begin() + copy * loopValues);
  panel->LoadSampleFromLoop(frames.data(), length * copies, kSentLoopVolume, 0, beats, 1, 1);
}
