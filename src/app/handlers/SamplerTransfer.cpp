#include "app/handlers/SamplerTransfer.h"

#include <string>
#include <vector>

#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/SamplerFile.h"
#include "app/core/SkinControlAccess.h"
#include "audio/players/CSamplerPlayer.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/LanguageTexts.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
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

// A pad whose sample could not be loaded (its drive unplugged, say): written
// back as it was read, so the sample returns when its file does.
struct TKeptSample {
  bool FKept = false;
  TQVSamplerFileSample FSample;
};
TKeptSample g_keptSamples[kPadCount];

void LoadSample(const TQVSamplerFileSample& sample) {
  const int index = sample.FIndex;
  CQVSamplerSlotPanel* panel = g_samplerSlotPanels[index - 1];
  if (!panel) return;
  panel->LoadSample(sample.FFile, sample.FVolume, sample.FPitch, sample.FBeats, sample.FAutoSync, sample.FLoop);
  const CSamplerPlayer* player = g_samplers[index - 1];
  if (sample.FFile.empty() || (player && player->IsLoaded())) return;
  g_keptSamples[index - 1] = {true, sample};
  panel->ShowMissingSample(sample.FFile);
  DebugLog("warning: sampler pad %d: '%s' not loaded; kept", index, sample.FFile.utf8_str().data());
  NoteFileProblem(FormatFileNotice(TQVFileNoticeText::kSampleKept, {wxString::Format("%d", index), sample.FFile}));
}

}  // namespace

void WireSamplerTransferRows(int pass) {
  if (pass == kWiringAfterLists) WireSendLoopDropDowns();
}

void LoadSamplerXml(const wxString& path) {
  for (TKeptSample& sample : g_keptSamples) sample = TKeptSample();
  const wxScopedCharBuffer utf8 = path.utf8_str();
  if (!QVFileSystem::FileExists(utf8.data())) return;
  std::vector<TQVSamplerFileSample> samples;
  if (!ReadSamplerFile(path, &samples)) {
    // Kept for the user; the save at shutdown writes a new one.
    QVFileSystem::SetAsideBadFile(utf8.data());
    return;
  }
  for (const TQVSamplerFileSample& sample : samples) LoadSample(sample);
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
    TQVSamplerFileSample sample = g_keptSamples[pad].FSample;
    if (player && panel && player->IsLoaded() && !player->GetFilePath().empty()) {
      sample.FIndex = pad + 1;
      sample.FFile = player->GetFilePath();
      sample.FBeats = player->GetBeats();
      sample.FAutoSync = player->GetAutoSync();
      sample.FLoop = player->GetLoop();
      sample.FPitch = panel->GetPitch();
      sample.FVolume = panel->GetVolume();
    } else if (!g_keptSamples[pad].FKept) {
      continue;
    }
    WriteSamplerSample(out, sample);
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
