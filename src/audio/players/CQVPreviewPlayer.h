#pragma once
// The pre-listen player: streams one file into the headphones so the DJ can
// hear a track before loading it. A low-priority reader thread decodes one
// second at a time into a two-second ring; the mixer's render drains it.
// In clip mode the player plays no audio and only runs a clock, so a video
// clip can follow a position and a clip duration with repeats.
//
// Threads: OpenFileName, Close, SetPosition, SetPlaying and GetPosition run
// on the GUI thread, Render on the audio device thread, ReadTick on the
// reader thread. The reader and the GUI's open, close and seek share
// FReaderLock, which the audio thread never takes; the ring carries its own
// lock. The end and near-end events are bits the render sets atomically and
// the next GetPosition delivers, so the owner's callback runs on the GUI
// thread and no event is lost.
#include <wx/string.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "audio/deck/AudioSignalSource.h"
#include "audio/codecs/BaseCodec.h"
#include "common/QVStopwatch.h"

class CQVCodecChain;
class QVPeriodicThread;
class QVRingBuffer;

// Owner callback: (event bits, tag, self id); bit 1 end, bit 2 near end.
typedef void (*TPreviewEventCallback)(int events, int tag, int selfId);

class CQVPreviewPlayer : public CAudioSignalSource {
 public:
  enum { kEventEnd = 1, kEventNearEnd = 2 };
  static constexpr int kReadFrames = 44100;        // one reader tick at most
  static constexpr int kRingFrames = 88200;        // two seconds
  static constexpr int kReaderPeriodMs = 300;
  static constexpr int kReaderPriority = 1;        // lowest

  // clipMode 1: a clock only, no reader thread, no audio. threads 0: no
  // reader thread either; the owner runs ReadTick itself.
  CQVPreviewPlayer(int selfId, int autoPlay, int clipMode, int threads = 1);
  ~CQVPreviewPlayer() override;

  // 1 when the file opened (and, with auto-play, plays) or when path is the
  // open file, which closes it. 0, logged, when it cannot be opened or is
  // empty; the player is then closed.
  int OpenFileName(const wxString& path);
  void Close();
  int IsPlaying();
  void SetPlaying(int on);
  // Plays on from frames once the reader has filled the ring there.
  void SetPosition(int frames);
  // Clip mode: the media repeats as often as it fits into seconds. Only
  // while a file is open; -1.0 for none.
  void SetClipDuration(double seconds);
  double GetClipDuration() const { return FClipDuration; }
  // Clip mode position for the video side; delivers no events.
  int GetClockPosition();
  // Frames before the end at which the near-end event fires; -1 off.
  void SetEndLead(int frames) { FEndLead.store(frames, std::memory_order_relaxed); }
  int GetEndLead() const { return FEndLead.load(std::memory_order_relaxed); }
  void SetTag(int tag) { FTag = tag; }
  int GetTag() const { return FTag; }
  int GetSelfId() const { return FSelfId; }
  int IsClipMode() const { return FClipMode; }
  // The open file; empty when closed (GUI thread).
  wxString GetPath();
  // Decoded frames waiting in the ring.
  int GetBufferedFrames() const;

  static int ReaderThreadProc(void* player);
  // One reader pass: decodes up to one second ahead into the ring.
  void ReadTick();

  // Signal source.
  void Render(float* out, int frames) override;
  void RenderInt16(short* out, int frames) override;
  float GetBPM() override;
  // Delivers pending events to the owner, then the play position.
  int GetPosition() override;
  int GetLength() override;
  void PrepareRender(int step) override;
  // The play range: information for the owner; playback does not stop at it.
  void SetRangeStartSeconds(double seconds) override;
  void SetRangeEndSeconds(double seconds) override;
  void SetRangeStartFrame(int frames) override;
  void SetRangeEndFrame(int frames) override;
  double GetRangeStartSeconds() override;
  double GetRangeEndSeconds() override;
  int GetRangeStartFrame() override;
  int GetRangeEndFrame() override;

  std::atomic<TPreviewEventCallback> FOnEvent{nullptr};

 protected:
  // The clip clock: restarts it (count 0, then one tick), and ticks it and
  // gives the milliseconds since the restart. Tests replace them.
  virtual void RestartClock();
  virtual double TickClock();

 private:
  void CloseLocked();
  // Starts a playing clip or stream: the clock and the events done.
  void StartPlaying();
  void Deliver(int events);
  // Clip mode: adds bit to the events done; 1 when it was not there yet.
  int MarkDone(int bit);

  QVStopwatch FClock;
  const int FSelfId;
  int FTag = -1;
  const int FAutoPlay;
  const int FClipMode;
  double FClipDuration = -1.0;
  int FRepeats = 0;
  int FRepeatCount = 0;
  wxString FPath;  // under FReaderLock
  std::unique_ptr<CQVCodecChain> FReader;
  TQVAudioFormat FFormat;
  std::atomic<int> FOpen{0};
  std::atomic<int> FPlaying{0};
  std::atomic<int> FLength{0};
  double FLengthSeconds = 0.0;
  std::atomic<int> FPlayPosition{0};
  std::atomic<int> FEndLead{-1};
  std::atomic<int> FReadPosition{0};
  std::atomic<int> FPendingEvents{0};
  std::atomic<int> FEventsDone{0};
  std::unique_ptr<float[]> FReadBuffer;
  std::unique_ptr<QVRingBuffer> FRing;
  std::unique_ptr<QVPeriodicThread> FReaderThread;
  std::atomic<double> FRangeStartSeconds{0.0};
  std::atomic<double> FRangeEndSeconds{-1.0};
  std::atomic<int> FRangeStartFrame{0};
  std::atomic<int> FRangeEndFrame{-1};
  // The reader against the GUI's open, close and seek; never the audio thread.
  std::mutex FReaderLock;
};

// The application's pre-listen player; the application core creates it.
extern CQVPreviewPlayer* g_previewPlayer;
