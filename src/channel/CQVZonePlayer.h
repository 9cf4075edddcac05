#pragma once
// The player of a channel zone without decks: two pre-listen players mixed
// by a private mixer (2,048-frame buses) whose automix crossfades from one to
// the other. When a fade starts, the next clip comes from the next-file
// callback and is loaded into the idle player with its gain and range, and
// the status callback is told (status 2).
//
// Threads: Render runs on the audio path (it renders the private mixer,
// which renders the players). Every other operation, the automix callback
// inside Tick included, runs on the owner's thread: that thread alone
// writes FCurrentPlayer, FCurrentClip and the callbacks, and opens, seeks
// and closes the players, as the application's pre-listen player is opened
// on the GUI thread and rendered by the audio path. Each player's reader
// thread keeps to the player's own lock.
#include <wx/string.h>

#include <memory>
#include <vector>

#include "library/TQVListElement.h"

class CQVAudioMixer;
class CQVPreviewPlayer;
class CQVZonePlayer;

// Fills path (UTF-8, pathSize bytes) with the next file, or leaves it empty;
// gain in dB, range start and end in seconds (end -1: to the file's end).
using TZoneNextFileFn = int (*)(char* path, int pathSize, float* gainDb, double* startSeconds,
                                double* endSeconds, CQVZonePlayer* player);
using TZoneStatusFn = void (*)(int status, CQVZonePlayer* player);

class CQVZonePlayer {
 public:
  static constexpr int kPathSize = 2048;
  static constexpr float kFadeSeconds = 3.0f;
  static constexpr int kNextFileTries = 5;

  // readerThreads 0: the players get no reader threads and the owner runs
  // ReadPlayers (offline rendering).
  CQVZonePlayer(TZoneNextFileFn nextFile, int zoneId, int playerCount, int readerThreads = 1);
  ~CQVZonePlayer();
  CQVZonePlayer(const CQVZonePlayer&) = delete;
  CQVZonePlayer& operator=(const CQVZonePlayer&) = delete;

  void SetStatusCallback(TZoneStatusFn callback) { FStatusCallback = callback; }
  // on -1 toggles; tells the status callback the play state after it.
  void PlayPause(int on);
  int IsPlaying();
  void CrossfadeNow();
  void SetFadeTime(float seconds);
  // Stereo interleaved, frames long (audio path).
  void Render(float* buffer, int frames);
  double GetLengthSeconds();
  double GetPositionSeconds();
  double GetProgress();
  void SeekFraction(double x);
  void GetMasterVU(float* left, float* right);
  // The private mixer's automix step.
  void Tick(float elapsedSeconds);
  wxString GetCurrentFileName();
  int GetZoneId() const { return FZoneId; }
  int GetCurrentPlayer() const { return FCurrentPlayer; }
  TQVListElement& CurrentClip() { return FCurrentClip; }
  // One reader pass of every player (only without reader threads).
  void ReadPlayers();
  CQVAudioMixer* GetMixer() { return FMixer.get(); }

 private:
  static int AutomixProgress(int position, int towardsB, int started, int finished, int fadeValue, void* user);
  static void AutomixFadeStart(int hint, int towardsB, int fadeValue, void* user);
  void OnAutomix(int position, int towardsB, int started, int finished);
  CQVPreviewPlayer* Current();

  TZoneStatusFn FStatusCallback = nullptr;
  TQVListElement FCurrentClip;
  TZoneNextFileFn FNextFile;
  int FZoneId;
  int FCurrentPlayer = 0;
  std::unique_ptr<CQVAudioMixer> FMixer;
  std::vector<std::unique_ptr<CQVPreviewPlayer>> FPlayers;
};
