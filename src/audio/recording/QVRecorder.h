#pragma once
// Records the master bus: the float signal becomes 16-bit at 44,100 Hz and is
// written as WAV, AIFF or MP3, chosen by the ending of the path. In the
// threaded form (the router's) the audio thread only fills a ring; a
// low-priority writer thread empties it into the file every 250 ms.
//
// Threads: Feed runs on the audio device thread; Start, Stop and GetSeconds
// on the GUI thread; the writer thread calls the writer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/codecs/BaseCodec.h"

class wxString;
class CDecoderWAV;
class CDecoderAIF;
class CEncoderLame;
class QVRingBuffer;
class QVPeriodicThread;
struct TLameSymbolSource;

class CQVRecorder {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kWriterOwnerId = 100;
  static constexpr int kMp3OwnerId = 101;
  static constexpr int kMp3Bitrate = 128;
  static constexpr int kWritePeriodMs = 250;
  static constexpr int kWriterPriority = 1;  // lowest
  // Full scale 1.0 gives 30,000, a little below the 16-bit ceiling.
  static constexpr float kSampleScale = 30000.0f;

  // File types by the ending of the path.
  enum { kFormatNone = 0, kFormatWav = 1, kFormatAiff = 2, kFormatMp3 = 3, kFormatOgg = 4 };

  // mono 1 records the average of the two channels the router feeds.
  // lameSource: where the MP3 encoder takes its entry points from; null for
  // the system library.
  CQVRecorder(int threaded, int mono, const TLameSymbolSource* lameSource = nullptr);
  ~CQVRecorder();
  CQVRecorder(const CQVRecorder&) = delete;
  CQVRecorder& operator=(const CQVRecorder&) = delete;

  // 1 when recording started; 0 while recording already, for an ending other
  // than wav, aif, aiff or (with the encoder library) mp3, and when the file
  // cannot be created.
  int Start(const char* utf8Path);
  int Start(const wxString& path);
  // The master bus: interleaved stereo floats, -1..1. Returns frames, or 0
  // when not recording or once a write to the file failed. Allocates nothing;
  // threaded, it does no file I/O and takes only the ring's lock. Frames that
  // find the ring full are lost and counted.
  int Feed(const float* input, int frames);
  // Writes what is still buffered and completes the file.
  void Stop();
  // Seconds written while recording, else 0.
  float GetSeconds() const;
  int IsMp3Available() const;
  int IsRecording() const { return FRecording.load() ? 1 : 0; }
  // Frames lost to a full ring since the recording started.
  int64_t GetDroppedFrames() const { return FDroppedFrames.load(); }
  // Stop, then frees the writers and the buffers.
  void Destroy();

  // The writer thread's periodic callback; user is the recorder.
  static int WriterThreadProc(void* user);

 private:
  void WriteTick();
  // Empties the ring into the writer.
  void DrainRing();
  void WriteFrames(const int16_t* samples, int frames);
  void ReportDroppedFrames();
  // Converts up to kSampleRate frames into FConvertBuffer.
  void Convert(const float* input, int frames);

  int FFormatCode = kFormatNone;
  std::atomic<CBaseCodec*> FWriter{nullptr};
  std::unique_ptr<CDecoderWAV> FWavWriter;
  std::unique_ptr<CDecoderAIF> FAiffWriter;
  std::unique_ptr<CEncoderLame> FMp3Writer;
  TQVAudioFormat FFormat;
  int FMono = 0;
  int FChannels = 2;
  int FThreaded = 0;
  std::atomic<int> FRecording{0};
  std::atomic<int> FWriteFailed{0};
  std::unique_ptr<int16_t[]> FConvertBuffer;
  std::unique_ptr<int16_t[]> FThreadBuffer;
  std::unique_ptr<QVRingBuffer> FRing;
  std::unique_ptr<QVPeriodicThread> FWriterThread;
  // Feeds in progress: Stop waits for them before it closes the writer.
  std::atomic<int> FFeedsActive{0};
  std::atomic<int64_t> FDroppedFrames{0};
  int64_t FDroppedReported = 0;  // writer side
  std::atomic<float> FSeconds{0.0f};
  std::string FPath;  // UTF-8, for messages
};
