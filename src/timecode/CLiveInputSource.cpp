/*
 * Copies device input to the output and, with timecode control on, turns it into a speed and at
 * times a seek for the deck, whose own sound then replaces it. Each slice goes through decoding,
 * SteerDeck, CountCarrier and the deck's Render, in that order. A decoder set is built by
 * SetTimecodeType, taken from FPending at the start of a render, pushed onto FRetired when
 * replaced, and deleted by a later type or control change or the destructor. StoreDeckKeyLock has
 * to run before control is switched on, because switching on clears the deck's key lock.
 */
#include "timecode/CLiveInputSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/devices/LiveInputHook.h"
#include "audio/deck/SoundSource.h"
#include "timecode/TimecodeDecoder.h"
#include "timecode/TimecodeHandle.h"

namespace {

constexpr int kLibraryCapacityFactor = 8;
// Indexed by timecode type. Entry 0 only fills the place of the native type, which
// LibraryModeForType never looks up here.
constexpr int kLibraryModes[] = {-1, 4, 5, 0, 1, 2, 3, 6};
constexpr int kCdType = 2;  // its positions count twice as many symbols per second

}  // namespace

// One type's decoders: the native decoder for type 0, a library handle in
// the type's mode otherwise. Built and freed on the GUI thread.
struct CLiveInputSource::TDecoderSet {
  int type = 1;
  std::unique_ptr<TimecodeDecoder> native;
  TimecodeHandle* library = nullptr;
  TDecoderSet* next = nullptr;  // in the retired list

  TDecoderSet(int t, int capacityFrames) : type(t) {
    if (type == 0) {
      native = std::make_unique<TimecodeDecoder>();
      return;
    }
    library = timecodeCreate(kLibraryCapacityFactor * capacityFrames, kSourceRate);
    timecodeSetMode(library, LibraryModeForType(type));
    timecodeSetCarrierOption(library, 1.0);
    timecodeEnablePosition(library, true);
  }
  ~TDecoderSet() {
    if (library) timecodeDestroy(library);
  }
};

CLiveInputSource::CLiveInputSource(CSoundSource* deck, int bufferFrames)
    : FDeck(deck), FBufferFrames(std::max(bufferFrames, kMinBufferFrames)) {
  // Two floats per frame, left and right interleaved.
  FInputBuffer = std::make_unique<float[]>(2 * static_cast<std::size_t>(FBufferFrames));
  FActive = new TDecoderSet(1, FBufferFrames);
  // Gives switching control off a value to set back even if StoreDeckKeyLock was never called.
  FStoredKeyLock.store(deck ? deck->GetKeyLock() : 0, std::memory_order_relaxed);
}

// The audio router has stopped before an input is deleted.
CLiveInputSource::~CLiveInputSource() {
  delete FPending.exchange(nullptr, std::memory_order_acquire);
  FreeRetiredDecoders();
  delete FActive;
}

int CLiveInputSource::LibraryModeForType(int type) {
  return type >= 1 && type <= 7 ? kLibraryModes[type] : 4;
}

void CLiveInputSource::FreeRetiredDecoders() {
  TDecoderSet* set = FRetired.exchange(nullptr, std::memory_order_acquire);
  while (set) {
    TDecoderSet* next = set->next;
    delete set;
    set = next;
  }
}

void CLiveInputSource::Publish(TDecoderSet* set) {
  FreeRetiredDecoders();
  // A set the render has not taken yet was never used: it goes at once.
  delete FPending.exchange(set, std::memory_order_acq_rel);
}

// Runs before any decoding, so one render uses the same set from start to end.
void CLiveInputSource::TakePendingDecoders() {
  TDecoderSet* fresh = FPending.exchange(nullptr, std::memory_order_acq_rel);
  if (!fresh) return;
  TDecoderSet* old = FActive;
  FActive = fresh;
  FSeekRule.Reset();
  // Only this thread adds to the list; the GUI thread takes it whole.
  old->next = FRetired.load(std::memory_order_relaxed);
  // A failed exchange loads the current head into old->next, so the retry links to the right set.
  // The release order makes that link visible to the GUI thread before it walks the list.
  while (!FRetired.compare_exchange_weak(old->next, old, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

void CLiveInputSource::SetTimecodeType(int type) {
  FTimecodeType.store(type, std::memory_order_relaxed);
  // The render goes by the type stored in the set, not by FTimecodeType, so the decoder and the
  // conversion to seconds change together.
  Publish(new TDecoderSet(type, FBufferFrames));
  ArmNoTimecodeNotice();
}

void CLiveInputSource::SetTimecodeControl(int on) {
  FreeRetiredDecoders();
  FTimecodeOn.store(on ? 1 : 0, std::memory_order_relaxed);
  if (on) ArmNoTimecodeNotice();
  if (!FDeck) return;
  FDeck->SetKeyLock(on ? 0 : FStoredKeyLock.load(std::memory_order_relaxed));
}

int CLiveInputSource::StoreDeckKeyLock() {
  const int keyLock = FDeck ? FDeck->GetKeyLock() : 0;
  FStoredKeyLock.store(keyLock, std::memory_order_relaxed);
  return keyLock;
}

TLiveInputSteering CLiveInputSource::AverageLibraryResults(const double* speed, const double* level,
                                                           const double* position, int count, int type) {
  TLiveInputSteering steer;
  if (count <= 0) return steer;
  double speedSum = 0.0, levelSum = 0.0, positionSum = 0.0;
  int positions = 0;
  for (int i = 0; i < count; ++i) {
    speedSum += speed[i];
    levelSum += level[i];
    // Results without a position are left out of the mean: 0, 8600 and 8620 average to 8610, not
    // 5740.
    if (position[i] > 0.0) {
      positionSum += position[i];
      ++positions;
    }
  }
  // The mean level decides for the whole block: levels 0.01 and 0.03 average 0.02, below 0.025, so
  // the speed becomes 0 whatever the results say.
  steer.speed = levelSum / count < kNoSignalLevel ? 0.0 : speedSum / count;
  if (positions > 0) {
    const double perSecond = type == kCdType ? 2.0 * kSymbolsPerSecond : kSymbolsPerSecond;
    steer.hasPosition = true;
    // Position 8613 is about 100 s, or about 50 s for type 2. A result of 800 s folds to 39.1 s
    // below.
    steer.seconds = positionSum / positions / perSecond;
    if (steer.seconds >= kFoldSeconds) steer.seconds -= kFoldSeconds;
  }
  return steer;
}

// A negative targetFrame means no seek. Relative mode still starts the deck and counts the
// request, but leaves its position alone.
void CLiveInputSource::SteerDeck(double speed, double targetFrame) {
  if (!FDeck) return;
  if (targetFrame >= 0.0) {
    FLastSeekFrame.store(targetFrame, std::memory_order_relaxed);
    // A plain load and store is enough because the audio thread is the only writer.
    FSeekCount.store(FSeekCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }
  if (targetFrame >= 0.0 && targetFrame < FDeck->GetLength()) {
    FDeck->PlayPause(1);
    if (!FRelativeMode.load(std::memory_order_relaxed)) FDeck->SetTimecodeTarget(targetFrame);
  }
  FDeck->SetRate(speed);
  FLastSpeed.store(speed, std::memory_order_relaxed);
}

void CLiveInputSource::ApplyLibraryResults(const double* speed, const double* level, const double* position,
                                           int count, int type, bool locked) {
  if (!locked) {
    // Rate 0 and no seek: the deck stays where it is until the carrier locks again.
    SteerDeck(0.0, -1.0);
    return;
  }
  const TLiveInputSteering steer = AverageLibraryResults(speed, level, position, count, type);
  double target = -1.0;
  // Small differences are left alone so that the deck is not sought on every block. With the
  // medium at 10.00 s and the deck at frame 443646 (10.06 s), the gap exceeds 0.05 s and the
  // target is frame 441000.
  if (steer.hasPosition && FDeck &&
      std::fabs(steer.seconds - FDeck->GetPosition() / static_cast<double>(kSourceRate)) > kDriftSeconds)
    target = std::round(steer.seconds * kSourceRate);
  SteerDeck(steer.speed, target);
}

void CLiveInputSource::Render(float* out, int frames) {
  if (!out || frames <= 0) return;
  TakePendingDecoders();
  const int n = std::min(frames, FBufferFrames);
  std::memcpy(out, FInputBuffer.get(), sizeof(float) * 2 * static_cast<std::size_t>(n));
  // A request longer than the input buffer gets silence for the rest, never stale or foreign
  // memory.
  if (frames > n) std::memset(out + 2 * n, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames - n));
  if (!FTimecodeOn.load(std::memory_order_relaxed) || !FDeck) return;

  // The split arrays hold kMaxDecodeFrames, so 10000 frames, if the buffer has them, run as 4410,
  // 4410 and 1180.
  for (int done = 0; done < n; done += kMaxDecodeFrames) {
    const int m = std::min(n - done, kMaxDecodeFrames);
    float* input = FInputBuffer.get() + 2 * static_cast<std::size_t>(done);
    float* heard = out + 2 * static_cast<std::size_t>(done);  // the input as it came, until the deck renders
    if (FActive->native) {
      TimecodeDecoder& decoder = *FActive->native;
      const double speed = decoder.Analyse(input, m);
      if (!decoder.IsLocked()) FSeekRule.Forget();
      SteerDeck(speed, FSeekRule.Next(decoder.GetBoundaries(), decoder.GetBoundaryCount(), speed, m));
      // Has to come before the deck renders, which overwrites the input held in heard.
      CountCarrier(decoder.IsLocked(), heard, m);
    } else {
      for (int k = 0; k < m; ++k) {
        FLeft[k] = input[2 * k];
        FRight[k] = input[2 * k + 1];
      }
      // A full slice of 4410 frames asks for 137 results, within the 256 the arrays hold.
      int count = m / kSamplesPerResult;
      timecodeProcess(FActive->library, FLeft, FRight, m, FSpeeds, FLevels, FPositions, &count);
      const bool locked = count > 0 && timecodeGetCarrierLock(FActive->library) >= kLockedShare;
      ApplyLibraryResults(FSpeeds, FLevels, FPositions, count, FActive->type, locked);
      CountCarrier(locked, heard, m);
    }
    // The deck renders after steering, so this slice already plays with the new rate.
    FDeck->Render(heard, m);
  }
}

void CLiveInputSource::ArmNoTimecodeNotice() {
  FNoticeRaised.store(0, std::memory_order_relaxed);
  // The counters belong to the audio thread, so they are not reset here; CountCarrier sees the new
  // generation and resets them itself.
  FNoticeGeneration.fetch_add(1, std::memory_order_release);
}

bool CLiveInputSource::TakeNoTimecodeNotice() { return FNoticeRaised.exchange(0, std::memory_order_acquire) != 0; }

void CLiveInputSource::CountCarrier(bool locked, const float* input, int frames) {
  const int generation = FNoticeGeneration.load(std::memory_order_acquire);
  if (generation != FCountedGeneration) {
    FCountedGeneration = generation;
    FUnlockedFrames = 0;
    FEverLocked = false;
    FNoticeDone = false;
  }
  // Starts out true, so nothing is counted before the first arming, and turns true again once the
  // notice is raised.
  if (FNoticeDone) return;
  if (locked) {
    FEverLocked = true;
    FUnlockedFrames = 0;
    return;
  }
  float peak = 0.0f;
  for (int k = 0; k < 2 * frames; ++k) peak = std::max(peak, std::fabs(input[k]));
  // Silence after a first lock neither adds to the count nor clears it; only a locked block clears
  // it.
  if (peak < kHeardLevel && FEverLocked) return;
  FUnlockedFrames += frames;
  // In slices of 4410 frames, the twentieth unlocked one reaches 88200 and raises the notice.
  if (FUnlockedFrames < kNoTimecodeFrames) return;
  FNoticeDone = true;
  FNoticeRaised.store(1, std::memory_order_release);
}

void CLiveInputSource::RenderInt16(short*, int) {}
float CLiveInputSource::GetBPM() { return FDeck ? FDeck->GetBPM() : 0.0f; }
int CLiveInputSource::GetPosition() { return FDeck ? FDeck->GetPosition() : 0; }
// Without a deck the length is -1, while position and tempo are 0.
int CLiveInputSource::GetLength() { return FDeck ? FDeck->GetLength() : -1; }
void CLiveInputSource::PrepareRender(int step) {
  if (FDeck) FDeck->PrepareRender(step);
}

namespace {
// The capacity is in frames; the buffer holds twice as many floats.
float* LiveInputBuffer(CLiveInputSource* input, int* capacityFrames) {
  *capacityFrames = input->GetBufferFrames();
  return input->GetInputBuffer();
}
}  // namespace

void InstallLiveInputHook() { SetLiveInputBufferHook(&LiveInputBuffer); }
