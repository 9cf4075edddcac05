/*
 * Turns blocks of stereo floats into 16-bit samples and hands them to one of three file writers,
 * which are built once and reused for later recordings. Start picks and opens the writer, Feed
 * converts, and the samples reach WriteFrames either directly or through a ring that a periodic
 * thread empties. Start, Feed and Stop share the atomics FRecording, FWriter and FFeedsActive; the
 * order in which these are set and read keeps the writer open while a block is under way.
 */
#include "audio/recording/QVRecorder.h"

#include <wx/string.h>

#include <thread>

#include "audio/codecs/DecoderAIF.h"
#include "audio/codecs/DecoderWAV.h"
#include "audio/recording/EncoderLame.h"
#include "common/DebugLog.h"
#include "common/QVFileSystem.h"
#include "common/QVRingBuffer.h"
#include "common/QVThread.h"
#include "common/WxText.h"
#include "effects/CpuFeatures.h"

// Allocates up front what Feed needs: each buffer holds one second, 88,200 samples in stereo or
// 44,100 in mono. The ring exists only in the threaded form, so FRing may be used only when
// FThreaded is set.
CQVRecorder::CQVRecorder(int threaded, int mono, const TLameSymbolSource* lameSource)
    : FMono(mono ? 1 : 0), FChannels(mono ? 1 : 2), FThreaded(threaded ? 1 : 0) {
  const std::size_t samples = static_cast<std::size_t>(FChannels) * kSampleRate;
  FConvertBuffer.reset(new int16_t[samples]);
  FThreadBuffer.reset(new int16_t[samples]);
  if (FThreaded) {
    FRing = std::make_unique<QVRingBuffer>();
    // In stereo this is 2 * 44,100 * 2 = 176,400 bytes. Each 250 ms bring 44,100 of them, so the
    // ring is full after about four periods without a read.
    FRing->Create(FChannels * kSampleRate * 2, 1);  // one second
  }
  FWavWriter = std::make_unique<CDecoderWAV>(kWriterOwnerId);
  FAiffWriter = std::make_unique<CDecoderAIF>(kWriterOwnerId);
  FMp3Writer = lameSource ? std::make_unique<CEncoderLame>(kMp3OwnerId, *lameSource)
                          : std::make_unique<CEncoderLame>(kMp3OwnerId);
  FMp3Writer->SetBitrate(kMp3Bitrate);
  FMp3Writer->SetVBR(1);
}

CQVRecorder::~CQVRecorder() { Destroy(); }

void CQVRecorder::Destroy() {
  // Stop comes first because it still drains the ring and closes the writer. Afterwards Start
  // refuses, since FConvertBuffer is null.
  Stop();
  FWavWriter.reset();
  FAiffWriter.reset();
  FMp3Writer.reset();
  FRing.reset();
  FConvertBuffer.reset();
  FThreadBuffer.reset();
}

int CQVRecorder::IsMp3Available() const { return FMp3Writer ? FMp3Writer->IsLibraryLoaded() : 0; }

int CQVRecorder::Start(const char* utf8Path) {
  wxString path;
  WxFromUTF8(path, utf8Path ? utf8Path : "");
  return Start(path);
}

int CQVRecorder::Start(const wxString& path) {
  if (FRecording.load() || !FConvertBuffer) return 0;
  FFormatCode = kFormatNone;
  FWriter = nullptr;
  // The whole path's ending decides; a later match overrides an earlier one.
  if (QVFileSystem::WxEndsWithNoCase(path, "wav")) FFormatCode = kFormatWav;
  if (QVFileSystem::WxEndsWithNoCase(path, "aif")) FFormatCode = kFormatAiff;
  // A path ending in "aiff" does not end in "aif", so both are tested. "ogg" gets a code but no
  // writer, and so ends in the refusal below.
  if (QVFileSystem::WxEndsWithNoCase(path, "aiff")) FFormatCode = kFormatAiff;
  if (QVFileSystem::WxEndsWithNoCase(path, "ogg")) FFormatCode = kFormatOgg;
  if (IsMp3Available() && QVFileSystem::WxEndsWithNoCase(path, "mp3")) FFormatCode = kFormatMp3;
  const wxScopedCharBuffer utf8 = path.utf8_str();
  FPath.assign(utf8.data(), utf8.length());
  CBaseCodec* writer = FFormatCode == kFormatWav    ? static_cast<CBaseCodec*>(FWavWriter.get())
                       : FFormatCode == kFormatAiff ? static_cast<CBaseCodec*>(FAiffWriter.get())
                       : FFormatCode == kFormatMp3  ? static_cast<CBaseCodec*>(FMp3Writer.get())
                                                    : nullptr;
  if (!writer) {
    DebugLog("recorder: cannot record to '%s': not a WAV, AIFF%s file", FPath.c_str(),
             IsMp3Available() ? " or MP3" : "");
    FFormatCode = kFormatNone;
    return 0;
  }
  FFormat = TQVAudioFormat{kSampleRate, FChannels, 16, 16, 0, 0};
  if (FThreaded) FRing->Reset();
  FWriteFailed = 0;
  // Cleared here and not in Stop, so the count of the last recording stays readable after it has
  // ended.
  FDroppedFrames = 0;
  FDroppedReported = 0;
  FSeconds = 0.0f;
  // Anything but 1 is a failure: no recording without an open writer.
  if (writer->Open(path, &FFormat, 1) != 1) {
    DebugLog("recorder: cannot record to '%s'", FPath.c_str());
    FFormatCode = kFormatNone;
    return 0;
  }
  if (FThreaded) {
    FWriterThread = std::make_unique<QVPeriodicThread>();
    // The thread may tick before the lines below have run; WriteTick returns at once until FWriter
    // and FRecording are both set.
    if (!FWriterThread->Start(WriterThreadProc, this, kWriterPriority, kWritePeriodMs)) {
      DebugLog("recorder: cannot start the writer thread");
      FWriterThread.reset();
      writer->Close();
      FFormatCode = kFormatNone;
      return 0;
    }
  }
  FWriter = writer;
  FRecording = 1;  // last: Feed and the writer thread act from here on
  return 1;
}

void CQVRecorder::Convert(const float* input, int frames) {
  int16_t* out = FConvertBuffer.get();
  auto toSample = [](float x) {
    float v = x * kSampleScale;
    // A NaN makes both range comparisons false, and converting it to an integer is undefined.
    if (v != v) v = 0.0f;  // NaN
    if (v < -32768.0f) v = -32768.0f;
    // The scale gives 30,000 for 1.0, so this limit acts only from about 1.092 upwards.
    if (v > 32767.0f) v = 32767.0f;
    return static_cast<int16_t>(v);  // truncates towards zero
  };
  if (FChannels == 2) {
    for (int i = 0; i < frames * 2; ++i) out[i] = toSample(input[i]);
  } else {
    // The input is stereo here too: left 1.0 and right 0.0 average to 0.5, stored as 15,000.
    for (int i = 0; i < frames; ++i) out[i] = toSample(0.5f * (input[2 * i] + input[2 * i + 1]));
  }
}

int CQVRecorder::Feed(const float* input, int frames) {
  // Raised before FRecording is read, while Stop clears FRecording before it reads this counter.
  // Either this call sees the stop and leaves, or Stop sees the call and waits.
  FFeedsActive.fetch_add(1);
  CBaseCodec* writer = FWriter.load();
  if (!FRecording.load() || !writer || !input || frames <= 0) {
    FFeedsActive.fetch_sub(1);
    return 0;
  }
  const int frameBytes = FChannels * 2;
  for (int done = 0; done < frames;) {
    // FConvertBuffer holds one second, so 100,000 frames go through as 44,100, 44,100 and 11,800.
    const int n = frames - done < kSampleRate ? frames - done : kSampleRate;
    Convert(input + static_cast<std::size_t>(done) * 2, n);
    if (FThreaded) {
      // All or nothing: a block that does not fit is lost, not split.
      if (!FRing->Write(FConvertBuffer.get(), n * frameBytes)) FDroppedFrames.fetch_add(n);
    } else {
      WriteFrames(FConvertBuffer.get(), n);
    }
    done += n;
  }
  // In the threaded form the writer thread sets this flag, so a failed write may show only in the
  // result of a later Feed.
  const int failed = FWriteFailed.load();
  FFeedsActive.fetch_sub(1);
  return failed ? 0 : frames;
}

int CQVRecorder::WriterThreadProc(void* user) {
  SetThreadDenormalMode();  // the encoder's filters run on this thread
  static_cast<CQVRecorder*>(user)->WriteTick();
  return 0;
}

void CQVRecorder::WriteTick() {
  if (!FRecording.load() || !FWriter.load()) return;
  ReportDroppedFrames();
  DrainRing();
}

void CQVRecorder::DrainRing() {
  const int frameBytes = FChannels * 2;
  // At most one second per pass: the ring holds no more.
  for (;;) {
    // The division rounds down, so only whole frames are read.
    int n = FRing->GetUsed() / frameBytes;
    if (n > kSampleRate) n = kSampleRate;
    if (n <= 0 || !FRing->Read(FThreadBuffer.get(), n * frameBytes)) return;
    WriteFrames(FThreadBuffer.get(), n);
    // After a full second more may be waiting, so the loop looks again; a shorter pass took all
    // the whole frames it saw.
    if (n < kSampleRate) return;
  }
}

void CQVRecorder::WriteFrames(const int16_t* samples, int frames) {
  CBaseCodec* writer = FWriter.load();
  // exchange returns the old flag, so the message appears once per recording, however many blocks
  // fail.
  if (writer->Write(samples, frames) < frames && !FWriteFailed.exchange(1))
    DebugLog("recorder: writing '%s' failed; the recording is incomplete", FPath.c_str());
  FSeconds = writer->GetSeconds();
}

void CQVRecorder::ReportDroppedFrames() {
  const int64_t dropped = FDroppedFrames.load();
  if (dropped == FDroppedReported) return;
  DebugLog("recorder: %lld frames lost, the writer did not keep up with '%s'",
           static_cast<long long>(dropped - FDroppedReported), FPath.c_str());
  FDroppedReported = dropped;
}

void CQVRecorder::Stop() {
  CBaseCodec* writer = FWriter.load();
  if (!FRecording.load() || !writer) return;
  FRecording = 0;
  // A Feed that saw the recording running finishes before the writer closes.
  while (FFeedsActive.load() != 0) std::this_thread::yield();
  // The thread has to be gone before the drain below, because both use FThreadBuffer and
  // FDroppedReported without a lock. FWriter stays set until after Close, since WriteFrames loads
  // it.
  if (FWriterThread) {
    FWriterThread->Stop();
    FWriterThread.reset();
  }
  if (FThreaded) DrainRing();
  ReportDroppedFrames();
  writer->Close();
  FWriter = nullptr;
  FFormatCode = kFormatNone;
  FWriteFailed = 0;
  FSeconds = 0.0f;
}

float CQVRecorder::GetSeconds() const { return FRecording.load() ? FSeconds.load() : 0.0f; }
