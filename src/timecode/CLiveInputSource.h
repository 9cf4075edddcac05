#pragma once
// A deck's line input (or the microphone input): an engine source whose sound
// comes from the sound device. The audio router writes each block of device
// input into its input buffer before the mixer renders it. With timecode
// control off the input is heard unchanged; with it on, the input is a
// timecode signal that steers the deck's own player in speed and position,
// decoded by the native decoder (type 0) or the timecode library (types 1 to
// 7, each a library mode), and the deck's sound is what the channel hears.
// Only a locked carrier steers: anything else (music, noise, silence) holds
// the deck as silence does.
//
// Threads: Render, PrepareRender and the getters run on the audio device's
// thread; the setters and StoreDeckKeyLock on the GUI thread. The type,
// control and relative flags are atomics the GUI thread writes and the render
// reads once per block. The decoders in use belong to the audio thread: a
// type change builds a new decoder set on the GUI thread and publishes it
// through FPending; the render takes it at its start and hands the set it
// replaces back through FRetired, which the GUI thread frees at its next
// call (or the destructor). So nothing the render uses is ever freed under
// it, and the render allocates nothing.
#include <atomic>
#include <memory>

#include "audio/deck/AudioSignalSource.h"
#include "timecode/TimecodeSeekRule.h"

class CSoundSource;
class TimecodeDecoder;
struct TimecodeHandle;

// What one block of library results says (the averaging of the live input).
struct TLiveInputSteering {
  double speed = 0.0;      // signed; 0 without signal
  bool hasPosition = false;
  double seconds = 0.0;    // the medium position, with the 760.9 s fold applied
};

class CLiveInputSource : public CAudioSignalSource {
 public:
  static constexpr int kMinBufferFrames = 4410;
  // The most frames one render decodes (the router's slice); the split
  // arrays and the result arrays are sized for it.
  static constexpr int kMaxDecodeFrames = 4410;
  static constexpr int kSamplesPerResult = 32;
  static constexpr int kMaxResults = 256;
  static_assert(kMaxDecodeFrames / kSamplesPerResult + 1 <= kMaxResults, "result arrays hold the largest call");
  static constexpr double kNoSignalLevel = 0.025;
  static constexpr double kSymbolsPerSecond = 44100.0 / 512.0;
  static constexpr double kFoldSeconds = 760.9;
  static constexpr double kDriftSeconds = 0.05;
  // The share of a block's library results whose carrier must be locked.
  static constexpr double kLockedShare = 0.5;
  // Input frames without a locked carrier before the user is told.
  static constexpr int kNoTimecodeFrames = 2 * 44100;
  // An input block whose peak is below this is silent.
  static constexpr float kHeardLevel = 0.003f;

  // deck: the deck it steers (null for the microphone). Buffers below 4,410
  // frames are raised to that.
  CLiveInputSource(CSoundSource* deck, int bufferFrames);
  ~CLiveInputSource() override;

  void Render(float* out, int frames) override;
  void RenderInt16(short* out, int frames) override;
  float GetBPM() override;
  int GetPosition() override;
  int GetLength() override;
  void PrepareRender(int step) override;

  // GUI thread. Types 1 to 7 pick a library mode; any other value but 0
  // takes mode 4 like type 1.
  void SetTimecodeType(int type);
  int GetTimecodeType() const { return FTimecodeType.load(std::memory_order_relaxed); }
  // On: the deck's key lock is switched off; off: it is set back to the
  // value StoreDeckKeyLock kept.
  void SetTimecodeControl(int on);
  int GetTimecodeControl() const { return FTimecodeOn.load(std::memory_order_relaxed); }
  // Keeps the deck's current key lock (0 without a deck) and answers it.
  int StoreDeckKeyLock();
  // Speed only, no absolute seeks.
  void SetRelativeMode(int on) { FRelativeMode.store(on ? 1 : 0, std::memory_order_relaxed); }
  int GetRelativeMode() const { return FRelativeMode.load(std::memory_order_relaxed); }
  // The speed the last timecode block set on the deck (audio thread writes).
  double GetTimecodeSpeed() const { return FLastSpeed.load(std::memory_order_relaxed); }
  // The seeks the timecode asked for (audio thread writes): how many, and
  // the last target frame, whether or not the deck could take it.
  int GetSeekCount() const { return FSeekCount.load(std::memory_order_relaxed); }
  double GetLastSeekFrame() const { return FLastSeekFrame.load(std::memory_order_relaxed); }

  float* GetInputBuffer() { return FInputBuffer.get(); }
  int GetBufferFrames() const { return FBufferFrames; }
  CSoundSource* GetDeck() const { return FDeck; }

  // GUI thread: once after timecode control is switched on (or the type
  // changes), the input went kNoTimecodeFrames without a locked carrier
  // (silence counts only until a carrier was first locked: a stopped record
  // is silent too). Answers true once for each such time.
  bool TakeNoTimecodeNotice();

  // The library's library mode for a timecode type.
  static int LibraryModeForType(int type);
  // The averaging of one block of library results: means of speed and level,
  // mean of the positions above 0, converted to seconds for the type.
  static TLiveInputSteering AverageLibraryResults(const double* speed, const double* level, const double* position,
                                                  int count, int type);

  // Audio thread: what a decoded block does to the deck (rate, and a seek to
  // targetFrame when it is 0 or more and below the deck's length).
  void SteerDeck(double speed, double targetFrame);
  // Audio thread: the library path's rule for one block of results; a block
  // whose carrier is not locked holds the deck as silence does.
  void ApplyLibraryResults(const double* speed, const double* level, const double* position, int count, int type,
                           bool locked);

 private:
  struct TDecoderSet;
  void TakePendingDecoders();
  void FreeRetiredDecoders();
  void Publish(TDecoderSet* set);
  void ArmNoTimecodeNotice();
  // Audio thread: counts a block of frames towards the notice.
  void CountCarrier(bool locked, const float* input, int frames);

  std::atomic<int> FTimecodeType{1};
  std::atomic<int> FTimecodeOn{0};
  TimecodeSeekRule FSeekRule;  // audio thread: the native decoder's
  std::atomic<int> FStoredKeyLock{0};
  std::atomic<int> FRelativeMode{0};
  std::atomic<double> FLastSpeed{0.0};
  std::atomic<int> FSeekCount{0};
  std::atomic<double> FLastSeekFrame{-1.0};
  // The notice: the GUI thread arms it by moving the generation on; the
  // audio thread counts (its own members below) and raises it once.
  std::atomic<int> FNoticeGeneration{0};
  std::atomic<int> FNoticeRaised{0};
  int FCountedGeneration = 0;  // audio thread
  int FUnlockedFrames = 0;     // audio thread
  bool FEverLocked = false;    // audio thread
  bool FNoticeDone = true;     // audio thread
  CSoundSource* FDeck = nullptr;
  TDecoderSet* FActive = nullptr;  // audio thread (the constructor's until the first render)
  std::atomic<TDecoderSet*> FPending{nullptr};
  std::atomic<TDecoderSet*> FRetired{nullptr};  // a list, newest first
  std::unique_ptr<float[]> FInputBuffer;
  int FBufferFrames = 0;
  // The render's fixed work arrays.
  float FLeft[kMaxDecodeFrames] = {};
  float FRight[kMaxDecodeFrames] = {};
  double FSpeeds[kMaxResults] = {};
  double FLevels[kMaxResults] = {};
  double FPositions[kMaxResults] = {};
};

// Lets the audio router reach the live inputs' buffers; the application
// calls it once at start-up.
void InstallLiveInputHook();
