/*
 * Plays a zone's clips by fading between players on a private mixer. Tick advances the mixer's
 * automix, which calls back into OnAutomix; that moves the crossfader and, as a fade starts, loads
 * the next clip into the player being faded to and makes it current. The transport, length and
 * position calls work on that current player, while Render pulls the mixed sound. The mixer is
 * given plain pointers to players owned here.
 */
#include "channel/CQVZonePlayer.h"

#include <cmath>

#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/players/CQVPreviewPlayer.h"
#include "common/DebugLog.h"

namespace {
constexpr double kRate = 44100.0;
}

CQVZonePlayer::CQVZonePlayer(TZoneNextFileFn nextFile, int zoneId, int playerCount, int readerThreads)
    : FNextFile(nextFile), FZoneId(zoneId) {
  CreateMixerChannelList();
  FMixer = std::make_unique<CQVAudioMixer>(kMixerZoneBusFrames);
  for (int i = 0; i < playerCount; ++i) {
    FPlayers.push_back(std::make_unique<CQVPreviewPlayer>(0, 1, 0, readerThreads));
    FPlayers.back()->SetTag(1);
    FMixer->AddSource(FPlayers.back().get());
  }
  FMixer->SetVolumeResolution(128);
  FMixer->SetCrossfaderResolution(128);
  FMixer->SetCrossfaderCurve(50);
  FMixer->SetCrossfaderSide(0, 1);
  FMixer->SetCrossfaderSide(1, 0);
  FMixer->SetChannelVolume(0, 127);
  FMixer->SetChannelVolume(1, 127);
  FMixer->SetCrossfader(0);
  FMixer->SetCueCrossfader(63);
  // AutomixProgress casts the user pointer back to this class, so it has to be this object.
  FMixer->SetAutomixCallbacks(&AutomixProgress, &AutomixFadeStart, this);
  FMixer->SetAutomix(1, kFadeSeconds, 0);
}

CQVZonePlayer::~CQVZonePlayer() {
  // The players go before the mixer lets go of them; the mixer renders
  // nothing once its owner is being deleted.
  FMixer->RemoveAllChannels();
  FPlayers.clear();
  FMixer.reset();
}

// Null when the index has no player behind it, as with a player count of 0, so callers check the
// result.
CQVPreviewPlayer* CQVZonePlayer::Current() {
  return FCurrentPlayer < static_cast<int>(FPlayers.size()) ? FPlayers[FCurrentPlayer].get() : nullptr;
}

void CQVZonePlayer::PlayPause(int on) {
  CQVPreviewPlayer* player = Current();
  if (!player) return;
  const int playing = on == -1 ? !player->IsPlaying() : on != 0;
  player->SetPlaying(playing);
  // The state is read back from the player, not taken from the request, so a start that did not
  // take hold is reported as 0.
  if (FStatusCallback) FStatusCallback(player->IsPlaying() ? 1 : 0, this);
}

int CQVZonePlayer::IsPlaying() {
  CQVPreviewPlayer* player = Current();
  return player ? player->IsPlaying() : 0;
}

void CQVZonePlayer::CrossfadeNow() { FMixer->StartAutomixFade(-1, -1.0f, 0); }

void CQVZonePlayer::SetFadeTime(float seconds) { FMixer->SetAutomix(1, seconds, 0); }

void CQVZonePlayer::Render(float* buffer, int frames) { FMixer->RenderZone(buffer, nullptr, frames); }

double CQVZonePlayer::GetLengthSeconds() {
  CQVPreviewPlayer* player = Current();
  return player ? player->GetLength() / kRate : 0.0;
}

double CQVZonePlayer::GetPositionSeconds() {
  CQVPreviewPlayer* player = Current();
  return player ? player->GetPosition() / kRate : 0.0;
}

double CQVZonePlayer::GetProgress() {
  const double length = GetLengthSeconds();
  // An absent player and an empty clip both give length 0, which must not become a divisor.
  return length > 0.0 ? GetPositionSeconds() / length : 0.0;
}

void CQVZonePlayer::SeekFraction(double x) {
  if (CQVPreviewPlayer* player = Current())
    player->SetPosition(static_cast<int>(std::lround(player->GetLength() * x)));
}

void CQVZonePlayer::GetMasterVU(float* left, float* right) { FMixer->GetMasterVU(left, right); }

void CQVZonePlayer::Tick(float elapsedSeconds) { FMixer->AutomixTick(elapsedSeconds); }

wxString CQVZonePlayer::GetCurrentFileName() {
  CQVPreviewPlayer* player = Current();
  return player ? player->GetPath() : wxString();
}

void CQVZonePlayer::ReadPlayers() {
  for (auto& player : FPlayers) player->ReadTick();
}

int CQVZonePlayer::AutomixProgress(int position, int towardsB, int started, int finished, int, void* user) {
  static_cast<CQVZonePlayer*>(user)->OnAutomix(position, towardsB, started, finished);
  return 0;
}

void CQVZonePlayer::AutomixFadeStart(int, int, int, void*) {}

void CQVZonePlayer::OnAutomix(int position, int towardsB, int started, int finished) {
  if (!FMixer) return;
  if (started || finished)
    DebugLog("automixCallback_SimpleMixZone zone=%d, cfpos=%d, direction=%d, starting=%d, finished=%d", FZoneId,
             position, towardsB, started, finished);
  // The crossfader follows every step of the fade; the loading below runs only on the step that
  // starts one.
  FMixer->SetCrossfader(position);
  if (!started || !FNextFile) return;
  const int target = towardsB == 1 ? 1 : 0;
  if (target >= static_cast<int>(FPlayers.size())) return;
  CQVPreviewPlayer* player = FPlayers[target].get();
  char path[kPathSize];
  for (int tries = 0; tries < kNextFileTries; ++tries) {
    // Path and values are reset on each try, so a callback that writes nothing counts as having no
    // file and nothing carries over from an earlier try.
    path[0] = '\0';
    float gain = 0.0f;
    double start = 0.0, end = -1.0;
    FNextFile(path, kPathSize, &gain, &start, &end, this);
    path[kPathSize - 1] = '\0';
    if (path[0] == '\0') continue;
    DebugLog("trying to load zone selfId=%d, deck %d with file '%s' (gain=%.1fdB, mixIn=%.2fs, mixOut=%.2fs) "
             "[retries=%d]",
             FZoneId, target, path, gain, start, end, tries);
    player->Close();
    if (!player->OpenFileName(wxString::FromUTF8(path))) {
      DebugLog("error - file '%s' not opened ok", path);
      return;
    }
    FMixer->SetChannelGain(target, gain);
    player->SetRangeStartSeconds(start);
    player->SetRangeEndSeconds(end);
    // Positions are in frames, so a start of 2.5 seconds seeks to frame 110250.
    if (start != 0.0) player->SetPosition(static_cast<int>(std::lround(start * kRate)));
    FCurrentPlayer = target;
    // Told only after FCurrentPlayer has moved, because the receiver may ask this object for the
    // length and file name of the new clip.
    if (FStatusCallback) FStatusCallback(2, this);
    return;
  }
}
