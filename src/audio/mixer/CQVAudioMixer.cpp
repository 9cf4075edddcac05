/*
 * Mixes up to kMixerMaxChannels sources, a microphone and a master channel into deck, sampler and
 * microphone, cue and master buses of interleaved stereo. Setters turn positions and decibels into
 * atomic gains, which the render loads once per piece, so a piece is mixed with one set of values.
 * A long request is cut into pieces: sources render into channel buffers, gain ramps get their
 * targets, the buses are summed and the master is finished last. When neither signals nor settings
 * change, the previous piece's buses are copied instead of mixed again. Automix runs apart from
 * rendering, on ticks, and reports fade positions through a callback.
 */
#include "audio/mixer/CQVAudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/deck/AudioSignalSource.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "effects/LevelHelpers.h"
#include "common/DebugLog.h"
#include "effects/Effect.h"
#include "effects/VectorKernels.h"

CQVAudioMixer* g_mixer = nullptr;

namespace {

// Fader and crossfader curves end 90 dB down: 1 - 91 = -90.
constexpr double kCurveBase = 91.0;
// Talk-over lowers the program by 12 dB.
const float kTalkOverGain = static_cast<float>(std::pow(10.0, -0.6));
// Added and taken away again: flushes values that became denormal.
constexpr float kFlush = 1e-18f;
// Keeps the VU sums away from log (0).
constexpr float kVuFloor = 1e-25f;
// Share of a deck's trimmed signal the master gets with faders disabled.
constexpr float kFadersOffMasterShare = 0.75f;

// The steps-th root of 91, so that raising it to the full number of steps gives 91 again and the
// curve ends at 1 - 91 = -90 dB. For 127 steps the factor is about 1.0362. Callers keep steps at 1
// or more, as zero would divide by zero.
float CurveFactor(int steps) { return static_cast<float>(std::pow(kCurveBase, 1.0 / steps)); }

void Clear(float* bus, int frames) {
  if (bus) std::memset(bus, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
}

void FlushDenormals(float* v, int frames) {
  // A sample of 1e-40 becomes 1e-18 here and exactly 0 after the subtraction, while one of 0.5 is
  // too large to be changed by either step.
  AddConstant(v, kFlush, 2 * frames);
  SubtractConstant(v, kFlush, 2 * frames);
}

// bus += v x k over frames stereo frames.
void AddScaled(float* bus, const float* v, float k, int frames) {
  for (int i = 0; i < 2 * frames; ++i) bus[i] += v[i] * k;
}

}  // namespace

// ---- VU ----

void CQVAudioMixer::TVu::Add(float l2, float r2, int frames) {
  // The arguments are sums of squares, not levels. They pile up over the pieces until Read empties
  // them, so a reading averages over the time since the reading before it.
  left.store(left.load(std::memory_order_relaxed) + l2, std::memory_order_relaxed);
  right.store(right.load(std::memory_order_relaxed) + r2, std::memory_order_relaxed);
  count.store(count.load(std::memory_order_relaxed) + frames, std::memory_order_relaxed);
}

// Turns the mean square into decibels and starts a new measurement, even when both pointers are
// null. The half stands in for the square root: a steady 0.5 has a mean square of 0.25, about -12
// dB, and half of that is the -6 dB of 0.5 itself.
void CQVAudioMixer::TVu::Read(float* leftDb, float* rightDb, float offsetDb) {
  const float n = static_cast<float>(count.load(std::memory_order_relaxed));
  const float l = left.load(std::memory_order_relaxed);
  const float r = right.load(std::memory_order_relaxed);
  // Restarts at 1, not 0, so that a reading before the next piece does not divide by zero.
  count.store(1, std::memory_order_relaxed);
  left.store(0.0f, std::memory_order_relaxed);
  right.store(0.0f, std::memory_order_relaxed);
  if (leftDb) *leftDb = 0.5f * FastLinearToDb(l / n) + offsetDb;
  if (rightDb) *rightDb = 0.5f * FastLinearToDb(r / n) + offsetDb;
}

namespace {

// Squares of n stereo frames, each frame also adding the floor.
void SumSquares(const float* v, int frames, float* l2, float* r2) {
  float l = 0.0f;
  float r = 0.0f;
  // With the floor in each frame, digital silence has a mean square of 1e-25, which Read shows as
  // about -250 dB.
  for (int f = 0; f < frames; ++f) {
    l += v[2 * f] * v[2 * f] + kVuFloor;
    r += v[2 * f + 1] * v[2 * f + 1] + kVuFloor;
  }
  *l2 = l;
  *r2 = r;
}

}  // namespace

// ---- Construction ----

CQVAudioMixer::CQVAudioMixer(int busFrames) : FBusFrames(std::max(busFrames, 32)) {
  // Requested, target and current gains are stored as gain plus one, so 1.0 here means silence.
  // With the fader gain at 0 a channel stays silent until its volume is set. Side -1 means that
  // the crossfader leaves the channel alone.
  for (int i = 0; i < kMixerMaxChannels; ++i) {
    FTrim[i].store(1.0f);
    FFaderGain[i].store(0.0f);
    FCueLevel[i].store(0.0f);
    FCueAlwaysFull[i].store(0);
    FCrossfaderGain[i].store(1.0f);
    FCrossfaderSide[i].store(-1);
    FGainRequested[i].store(1.0);
    FGainTarget[i] = FGainCurrent[i] = FGainStep[i] = 1.0;
  }
  FCrossfaderFactor = CurveFactor(FCrossfaderResolution - 1);
  SetVolumeResolution(128);
  for (auto& bus : FSavedBuses) bus.reset(new float[2 * static_cast<size_t>(PieceFrames())]());
}

CQVAudioMixer::~CQVAudioMixer() { RemoveAllChannels(); }

// Returns the new channel's index, or -1 when the mixer is full or memory runs out. The mixer
// keeps the source pointer but does not delete it, so the source has to outlive its use here.
int CQVAudioMixer::AddSource(CAudioSignalSource* source) {
  const int index = FChannelCount.load();
  if (index >= kMixerMaxChannels) return -1;
  FBuses[index].reset(new (std::nothrow) float[2 * static_cast<size_t>(FBusFrames)]());
  FLastChannels[index].reset(new (std::nothrow) float[2 * static_cast<size_t>(PieceFrames())]());
  if (!FBuses[index] || !FLastChannels[index]) return -1;
  // The saved buses were mixed without this channel and must not be taken again.
  FRepeatable = false;
  FSources[index] = source;
  float ignored;
  // Throws away level sums that an earlier channel in this slot may have left.
  FChannelVu[index].Read(&ignored, &ignored, 0.0f);
  // Published last: the render loops run up to this count and use the buffers and the source
  // without waiting for anything else.
  FChannelCount.store(index + 1);
  return index;
}

int CQVAudioMixer::SetMicChannel(CQVMixerChannel* channel) {
  // The channel is withdrawn while its buffer is replaced and comes back once there is a new one,
  // because the mix renders into the buffer whenever it finds a channel. If the allocation fails,
  // the mixer is left without a microphone and 0 is returned.
  FMicChannel.store(nullptr);
  FMicBuffer.reset(new (std::nothrow) float[2 * static_cast<size_t>(FBusFrames)]());
  if (!FMicBuffer) return 0;
  FMicChannel.store(channel);
  return 1;
}

void CQVAudioMixer::SetMasterChannel(CQVMixerChannel* channel) { FMasterChannel.store(channel); }

void CQVAudioMixer::RemoveAllChannels() {
  // The count falls first, so a piece that begins afterwards loops over no channel while the
  // buffers are freed.
  FChannelCount.store(0);
  // The microphone goes with its buffer: a render must not reach either.
  FMicChannel.store(nullptr);
  for (auto& bus : FBuses) bus.reset();
  for (auto& copy : FLastChannels) copy.reset();
  for (auto& source : FSources) source = nullptr;
  FRepeatable = false;
  FMicBuffer.reset();
}

// ---- Gain laws ----

float CQVAudioMixer::FaderLaw(int position) const {
  // Position 0 is true silence and the top exactly unity; between them the level falls by a
  // growing number of decibels per step. With 128 positions, 126 gives 1 - 1.036 = -0.04 dB, 64
  // gives 1 - 9.37 = -8.4 dB and 1 gives about -86.8 dB. Positions outside the range are clamped.
  const int top = FVolumeResolution - 1;
  position = std::clamp(position, 0, top);
  if (position == 0) return 0.0f;
  if (position == top) return 1.0f;
  return DbToLinear(1.0f - PowInt(FVolumeFactor, top - position));
}

// n is the distance from the full-level end. Zero gives 1 - 1 = 0 dB, unity, but the far end stops
// at -90 dB and never reaches zero, so callers that need silence must set it themselves.
float CQVAudioMixer::CurveGain(int n) const { return DbToLinear(1.0f - PowInt(FCrossfaderFactor, n)); }

void CQVAudioMixer::UpdateChannelGain(int channel) {
  // Fader, trim and crossfader multiply into one gain. The added one lets the ramp multiply its
  // way to and from silence, which it could not do from 0. The sound follows once BeginRamp picks
  // the value up at the next piece.
  const double requested = static_cast<double>(FFaderGain[channel].load()) * FTrim[channel].load() *
                               FCrossfaderGain[channel].load() +
                           1.0;
  FGainRequested[channel].store(requested);
}

// Called once per channel and piece. A new target takes the ramp on from wherever it stands, so a
// change in mid-ramp makes no jump. The step is the root of the ratio: from silence (1.0) to unity
// (2.0) in 100 steps it is 2^0.01, about 1.00696 per frame.
void CQVAudioMixer::BeginRamp(int channel) {
  const double requested = FGainRequested[channel].load(std::memory_order_relaxed);
  if (requested == FGainTarget[channel]) return;
  FGainTarget[channel] = requested;
  FGainStep[channel] = std::pow(requested / FGainCurrent[channel], 1.0 / FRampSteps.load(std::memory_order_relaxed));
}

float CQVAudioMixer::StepRamp(int channel) {
  double& current = FGainCurrent[channel];
  const double target = FGainTarget[channel];
  if (current != target) {
    const double step = FGainStep[channel];
    current *= step;
    // Rounding rarely lands on the target, so passing it, upwards or downwards, ends the ramp on
    // the exact value. ReadPieceInputs relies on that equality to tell that a channel is at rest.
    if ((step > 1.0 && current > target) || (step <= 1.0 && current < target)) current = target;
  }
  return static_cast<float>(current - 1.0);
}

void CQVAudioMixer::SetChannelVolume(int channel, int position) {
  if (!Valid(channel)) return;
  // The raw position is kept so that SetVolumeResolution can work the gain out again.
  FFaderPosition[channel] = position;
  FFaderGain[channel].store(FaderLaw(position));
  UpdateChannelGain(channel);
}

void CQVAudioMixer::SetChannelCue(int channel, int position) {
  if (!Valid(channel)) return;
  FCuePosition[channel] = position;
  // The cue level follows the fader's law but has no ramp: it takes effect at once with the next
  // piece.
  FCueLevel[channel].store(FaderLaw(position));
}

void CQVAudioMixer::SetChannelGain(int channel, float dB) {
  if (!Valid(channel)) return;
  // Trim reaches the master through the ramped gain, but the cue mix and the mode with faders
  // disabled multiply by it directly.
  FTrim[channel].store(DbToLinear(dB));
  UpdateChannelGain(channel);
}

float CQVAudioMixer::GetChannelGain(int channel) {
  return Valid(channel) ? FastLinearToDb(FTrim[channel].load()) : kMixerBadChannelDb;
}

float CQVAudioMixer::GetChannelVolumeDb(int channel) {
  return Valid(channel) ? FastLinearToDb(FFaderGain[channel].load()) : kMixerBadChannelDb;
}

float CQVAudioMixer::GetChannelCueDb(int channel) {
  return Valid(channel) ? FastLinearToDb(FCueLevel[channel].load()) : kMixerBadChannelDb;
}

float CQVAudioMixer::GetCrossfaderGain(int channel) const {
  return Valid(channel) ? FCrossfaderGain[channel].load() : 0.0f;
}

float CQVAudioMixer::GetFaderGain(int channel) const { return Valid(channel) ? FFaderGain[channel].load() : 0.0f; }

float CQVAudioMixer::GetCueLevel(int channel) const { return Valid(channel) ? FCueLevel[channel].load() : 0.0f; }

void CQVAudioMixer::SetCueAlwaysFull(int channel, int flag) {
  if (Valid(channel)) FCueAlwaysFull[channel].store(flag ? 1 : 0);
}

void CQVAudioMixer::SetCrossfaderSide(int onSideA, int channel) {
  if (!Valid(channel)) return;
  FCrossfaderSide[channel].store(onSideA ? 0 : 1);
  // Applies the present position again, so that the channel gets its new side's gain without
  // waiting for the fader to move.
  SetCrossfader(FCrossfaderPosition);
}

void CQVAudioMixer::SetCrossfader(int position) {
  const int r = FCrossfaderResolution;
  const int c = FCrossfaderCut;
  FCrossfaderPosition = position;
  // b and d count how far the fader has gone beyond the cut from side A's and side B's own end; up
  // to there a side stays at full level. With 128 positions, a cut of 32 and position 40, b is 8
  // and d is 55, which puts side A at about -0.5 dB and side B at about -12.6 dB.
  const int b = std::max(0, position - c);
  const int d = std::max(0, (r - 1 - position) - c);
  const int count = FChannelCount.load();
  for (int i = 0; i < count; ++i) {
    const int side = FCrossfaderSide[i].load();
    if (side < 0) continue;
    float gain;
    // A cut of -1 switches hard instead of fading: with 128 positions, 0 to 63 play side A alone
    // and 64 to 127 side B alone.
    if (c == -1) {
      const bool aHalf = position < r / 2;
      gain = (side == 0) == aHalf ? 1.0f : 0.0f;
    } else if (side == 0) {
      // The far end is set to zero by hand, because the curve itself would leave the side audible
      // at -90 dB.
      gain = b == 0 ? 1.0f : position == r - 1 ? 0.0f : CurveGain(b);
    } else {
      gain = d == 0 ? 1.0f : position == 0 ? 0.0f : CurveGain(d);
    }
    FCrossfaderGain[i].store(gain);
    UpdateChannelGain(i);
  }
}

void CQVAudioMixer::SetCrossfaderCurve(int cut) {
  // A cut outside the range is ignored and the old curve stays. The upper limit leaves at least
  // two steps for the curve.
  if (cut < -1 || cut > FCrossfaderResolution - 3) return;
  FCrossfaderCut = cut;
  // The curve is stretched over the steps that the cut leaves, so its -90 dB still falls on the
  // last position: 128 positions with a cut of 32 leave 95 steps.
  if (cut != -1) FCrossfaderFactor = CurveFactor(FCrossfaderResolution - cut - 1);
  SetCrossfader(FCrossfaderPosition);
  // The cue/program mix uses the same cut and factor, so it has to be worked out again too.
  SetCuePgmMix(FCuePgmPosition);
}

void CQVAudioMixer::SetCrossfaderResolution(int steps) {
  FCrossfaderResolution = std::max(steps, 2);
  SetCrossfaderCurve(FCrossfaderCut);
}

void CQVAudioMixer::SetVolumeResolution(int steps) {
  FVolumeResolution = std::max(steps, 2);
  FVolumeFactor = CurveFactor(FVolumeResolution - 1);
  const int count = FChannelCount.load();
  for (int i = 0; i < count; ++i) {
    // Stored positions are read on the new scale, not converted: 127 is full level with 128
    // positions but about -8.6 dB with 256.
    FFaderGain[i].store(FaderLaw(FFaderPosition[i]));
    UpdateChannelGain(i);
    FCueLevel[i].store(FaderLaw(FCuePosition[i]));
  }
}

void CQVAudioMixer::SetCuePgmMix(int position) {
  FCuePgmPosition = position;
  const int c = FCrossfaderCut;
  const int b = std::max(0, position - c);
  const int d = std::max(0, FCrossfaderResolution - 1 - position - c);
  // As b grows the cued channels fade and as d shrinks the master rises. The faded side ends at
  // -90 dB, not at zero, since CurveGain is used without the special case that SetCrossfader has.
  FCueChannelGain.store(CurveGain(b));
  FMasterInCue.store(CurveGain(d));
}

void CQVAudioMixer::SetCueCrossfader(int position) {
  FCueCrossfaderPosition = position;
  const int c = FCrossfaderCut;
  const int b = std::max(0, position - c);
  const int d = std::max(0, (FCrossfaderResolution - 1 - position) - c);
  const int count = FChannelCount.load();
  for (int i = 0; i < count; ++i) {
    const int side = FCrossfaderSide[i].load();
    // Writes the same cue levels as SetChannelCue, so the later call wins. Channels on neither
    // side keep theirs.
    if (side == 0) FCueLevel[i].store(CurveGain(b));
    if (side == 1) FCueLevel[i].store(CurveGain(d));
  }
}

void CQVAudioMixer::SetCrossfaderAndVolumesEnabled(int flag) { FFadersEnabled.store(flag ? 1 : 0); }

void CQVAudioMixer::SetMasterGain(float dB) { FMasterGain.store(DbToLinear(dB)); }
void CQVAudioMixer::SetMonitorGain(float dB) { FMonitorGain.store(DbToLinear(dB)); }
void CQVAudioMixer::SetMicGain(float dB) { FMicGain.store(DbToLinear(dB)); }
float CQVAudioMixer::GetMasterGain() { return FastLinearToDb(FMasterGain.load()); }
float CQVAudioMixer::GetMonitorGain() { return FastLinearToDb(FMonitorGain.load()); }
float CQVAudioMixer::GetMicGain() { return FastLinearToDb(FMicGain.load()); }

void CQVAudioMixer::SetMasterBalance(float x) {
  x = std::clamp(x, -1.0f, 1.0f);
  FBalance = x;
  // Balance lowers the opposite side and never raises one: x = 0.25 gives left 0.75 and right 1.0.
  FLeftGain.store(x > 0 ? 1.0f - x : 1.0f);
  FRightGain.store(x < 0 ? 1.0f + x : 1.0f);
}

// At least one step, as BeginRamp divides by this number.
void CQVAudioMixer::SetGainRampSteps(int steps) { FRampSteps.store(std::max(steps, 1)); }

// ---- VU ----

void CQVAudioMixer::GetMasterVU(float* left, float* right) { FMasterVu.Read(left, right, 0.0f); }
void CQVAudioMixer::GetCueVU(float* left, float* right) { FCueVu.Read(left, right, 0.0f); }
void CQVAudioMixer::GetMicVU(float* left, float* right) { FMicVu.Read(left, right, 0.0f); }

void CQVAudioMixer::GetChannelVU(int channel, float* left, float* right) {
  if (!Valid(channel)) {
    if (left) *left = kMixerBadChannelDb;
    if (right) *right = kMixerBadChannelDb;
    return;
  }
  // The channel's squares are summed before any gain, so the trim is added here in decibels. The
  // meter therefore shows the level ahead of fader and crossfader; a trim of 2 raises it by about
  // 6 dB.
  FChannelVu[channel].Read(left, right, FastLinearToDb(FTrim[channel].load()));
}

// ---- Rendering ----

int CQVAudioMixer::PieceFrames() const { return std::min(FBusFrames, kSourceMaxFrames); }

void CQVAudioMixer::Render(float* deckBuses[kMixerDeckBuses], float* samplerMicBus, float* cueBus,
                           float* masterBus, int frames) {
  // These three buses are written without further checks, so nothing is rendered if one is null.
  // Single deck buses, or the whole array, may be null.
  if (!samplerMicBus || !cueBus || !masterBus) return;
  const int piece = PieceFrames();
  // The channel buffers and the sources' largest request limit a piece, not the caller's frame
  // count. The last piece takes what is left, and zero frames render nothing.
  for (int done = 0; done < frames; done += piece) {
    // Offsets count floats, two per frame: with pieces of 512 frames the third begins at float
    // 2048.
    const long at = 2 * static_cast<long>(done);
    float* decks[kMixerDeckBuses];
    for (int b = 0; b < kMixerDeckBuses; ++b) decks[b] = deckBuses && deckBuses[b] ? deckBuses[b] + at : nullptr;
    RenderPiece(decks, samplerMicBus + at, cueBus + at, masterBus + at, std::min(piece, frames - done));
  }
}

void CQVAudioMixer::RenderZone(float* masterBus, float* cueBus, int frames) {
  if (!masterBus) return;
  const int piece = PieceFrames();
  for (int done = 0; done < frames; done += piece) {
    const long at = 2 * static_cast<long>(done);
    RenderZonePiece(masterBus + at, cueBus ? cueBus + at : nullptr, std::min(piece, frames - done));
  }
}

void CQVAudioMixer::RenderChannels(int frames) {
  const int count = FChannelCount.load(std::memory_order_relaxed);
  // The steps run across the sources, not within one: step 1 begins for the first source after
  // step 0 is done for the last.
  for (int step = 0; step < 3; ++step)
    for (int i = 0; i < count; ++i)
      if (FSources[i]) FSources[i]->PrepareRender(step);
  for (int i = 0; i < count; ++i) {
    float* buffer = FBuses[i].get();
    if (FSources[i])
      FSources[i]->Render(buffer, frames);
    else
      Clear(buffer, frames);
    // Comes before the metering, the comparison with the last piece and the mix, so that all three
    // see the same values.
    FlushDenormals(buffer, frames);
    float l2, r2;
    SumSquares(buffer, frames, &l2, &r2);
    FChannelVu[i].Add(l2, r2, frames);
    // New targets are taken before ReadPieceInputs looks at the ramps; otherwise a gain change
    // would pass for a steady piece.
    BeginRamp(i);
  }
}

void CQVAudioMixer::ApplyBalance(float* masterBus, int frames) {
  const float left = FLeftGain.load(std::memory_order_relaxed);
  const float right = FRightGain.load(std::memory_order_relaxed);
  if (left != 1.0f)
    for (int f = 0; f < frames; ++f) masterBus[2 * f] *= left;
  if (right != 1.0f)
    for (int f = 0; f < frames; ++f) masterBus[2 * f + 1] *= right;
}

// Takes one snapshot of the settings for the mix and for the comparison with the last piece.
// Returns true when the piece could be repeated: no ramp that it steps is under way and the
// microphone, which brings new sound each time, is off air.
bool CQVAudioMixer::ReadPieceInputs(float* const deckBuses[kMixerDeckBuses], int frames, TPieceInputs* in) {
  // Zeroed whole, padding too: pieces are compared byte for byte.
  std::memset(in, 0, sizeof *in);
  const int count = FChannelCount.load(std::memory_order_relaxed);
  in->frames = frames;
  in->count = count;
  // One bit per deck bus present: buses 0 and 2 give 5. Without it a bus that was null last time
  // could be filled from an outdated copy.
  for (int b = 0; b < kMixerDeckBuses; ++b) in->deckBusMask |= deckBuses[b] ? 1 << b : 0;
  in->talkOver = FTalkOver.load(std::memory_order_relaxed);
  in->fadersEnabled = FFadersEnabled.load(std::memory_order_relaxed);
  in->masterGain = FMasterGain.load(std::memory_order_relaxed);
  in->monitorGain = FMonitorGain.load(std::memory_order_relaxed);
  in->split = FPhonesSplit.load(std::memory_order_relaxed);
  in->cueChannelGain = FCueChannelGain.load(std::memory_order_relaxed);
  in->masterInCue = FMasterInCue.load(std::memory_order_relaxed);
  CQVMixerChannel* mic = FMicChannel.load(std::memory_order_acquire);
  in->mic = mic;
  in->micOnAir = mic && FMicOnAir.load(std::memory_order_relaxed) ? 1 : 0;
  in->micGain = FMicGain.load(std::memory_order_relaxed);
  bool steady = true;
  for (int i = 0; i < count; ++i) {
    in->trim[i] = FTrim[i].load(std::memory_order_relaxed);
    in->cueLevel[i] = FCueLevel[i].load(std::memory_order_relaxed);
    in->cueAlwaysFull[i] = FCueAlwaysFull[i].load(std::memory_order_relaxed);
    // The gain of a channel whose ramp this piece steps; a ramp still on its
    // way changes from frame to frame.
    const bool ramped = i < kMixerDeckBuses ? deckBuses[i] && in->fadersEnabled : i > kMixerPreListenChannel;
    if (!ramped) continue;
    in->gain[i] = FGainCurrent[i];
    if (FGainCurrent[i] != FGainTarget[i]) steady = false;
  }
  return steady && !in->micOnAir;
}

bool CQVAudioMixer::KeepChannelCopies(int frames) {
  const int count = FChannelCount.load(std::memory_order_relaxed);
  const size_t bytes = sizeof(float) * 2 * static_cast<size_t>(frames);
  bool same = true;
  for (int i = 0; i < count; ++i) {
    // The loop goes on after a difference, because every channel's copy has to be up to date for
    // the next comparison. A changed piece length is caught by the frames field of the inputs.
    if (std::memcmp(FBuses[i].get(), FLastChannels[i].get(), bytes) == 0) continue;
    std::memcpy(FLastChannels[i].get(), FBuses[i].get(), bytes);
    same = false;
  }
  return same;
}

void CQVAudioMixer::RenderPiece(float* deckBuses[kMixerDeckBuses], float* samplerMicBus, float* cueBus,
                                float* masterBus, int frames) {
  RenderChannels(frames);
  TPieceInputs in;
  const bool steady = ReadPieceInputs(deckBuses, frames, &in);
  const bool channelsRepeat = KeepChannelCopies(frames);
  const size_t bytes = sizeof(float) * 2 * static_cast<size_t>(frames);
  // The order must match FSavedBuses: the four decks, sampler and microphone, cue, master.
  float* saved[kSavedBuses] = {nullptr, nullptr, nullptr, nullptr, samplerMicBus, cueBus, masterBus};
  for (int b = 0; b < kMixerDeckBuses; ++b) saved[b] = deckBuses[b];
  // With settings at rest, a new unchanging signal such as silence is mixed twice: the first piece
  // differs from the copies, the second matches and is saved, and the third is the first to be
  // copied.
  if (steady && channelsRepeat && FRepeatable && FRepeatEnabled.load(std::memory_order_relaxed) &&
      std::memcmp(&in, &FLastInputs, sizeof in) == 0) {
    // The same channel signals through the same settings at rest: the buses
    // come out as the last piece left them, so they are taken from it.
    for (int b = 0; b < kSavedBuses; ++b)
      if (saved[b]) std::memcpy(saved[b], FSavedBuses[b].get(), bytes);
    // MixPiece, which feeds the cue meter, is skipped here, so the saved sums keep the meter
    // going.
    FCueVu.Add(FSavedCueL2, FSavedCueR2, frames);
    FRepeatedPieces.store(FRepeatedPieces.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  } else {
    MixPiece(in, deckBuses, samplerMicBus, cueBus, masterBus);
    // Kept only when the channels repeated this time too: while sound
    // changes no piece is taken again.
    FRepeatable = steady && channelsRepeat;
    if (FRepeatable) {
      for (int b = 0; b < kSavedBuses; ++b)
        if (saved[b]) std::memcpy(FSavedBuses[b].get(), saved[b], bytes);
      std::memcpy(&FLastInputs, &in, sizeof in);  // padding too
    }
  }
  // Runs on both paths, since the saved master bus dates from before this step. The master channel
  // and the limiter thus get each piece even when the mix is repeated.
  FinishMaster(masterBus, frames);
}

void CQVAudioMixer::MixPiece(const TPieceInputs& in, float* deckBuses[kMixerDeckBuses], float* samplerMicBus,
                             float* cueBus, float* masterBus) {
  const int frames = in.frames;
  for (int b = 0; b < kMixerDeckBuses; ++b) Clear(deckBuses[b], frames);
  Clear(samplerMicBus, frames);
  Clear(cueBus, frames);
  Clear(masterBus, frames);

  const int count = in.count;
  const int talkOver = in.talkOver;
  const float t = talkOver ? kTalkOverGain : 1.0f;
  const float masterGain = in.masterGain;
  // Deck and sampler buses get master gain and talk-over at once, whereas the master bus gathers
  // the plain signal and gets them later. With a master gain of 0.8 and no talk-over, a faded
  // sample of 0.5 goes to its deck as 0.4 and to the master as 0.5, which becomes 0.4 at the end.
  const float e = masterGain * t;
  const int fadersEnabled = in.fadersEnabled;

  for (int i = 0; i < count; ++i) {
    const float* signal = FBuses[i].get();
    if (i < kMixerDeckBuses) {
      float* deck = deckBuses[i];
      if (!deck) continue;
      if (fadersEnabled) {
        for (int f = 0; f < frames; ++f) {
          // One ramp step per frame, shared by left and right, so the stereo image does not shift
          // during a ramp.
          const float g = StepRamp(i);
          const float l = g * signal[2 * f];
          const float r = g * signal[2 * f + 1];
          deck[2 * f] = l * e;
          deck[2 * f + 1] = r * e;
          masterBus[2 * f] += l;
          masterBus[2 * f + 1] += r;
        }
      } else {
        // With faders disabled the deck bus carries just the trimmed signal, without fader,
        // crossfader, talk-over or master gain. A trimmed sample of 0.4 adds 0.3 to the master.
        std::memcpy(deck, signal, sizeof(float) * 2 * static_cast<size_t>(frames));
        ScaleSamples(deck, in.trim[i], 2 * frames);
        AddScaled(masterBus, deck, kFadersOffMasterShare, frames);
      }
    } else if (i > kMixerPreListenChannel) {
      for (int f = 0; f < frames; ++f) {
        const float g = StepRamp(i);
        const float l = g * signal[2 * f];
        const float r = g * signal[2 * f + 1];
        samplerMicBus[2 * f] += l * e;
        samplerMicBus[2 * f + 1] += r * e;
        masterBus[2 * f] += l;
        masterBus[2 * f + 1] += r;
      }
    }
  }

  if (CQVMixerChannel* mic = in.mic) {
    // The program is lowered before the voice is added, so talk-over does not lower the voice as
    // well.
    if (talkOver) ScaleSamples(masterBus, t, 2 * frames);
    float* micBuffer = FMicBuffer.get();
    if (in.micOnAir) {
      mic->Render(micBuffer, frames);
      const float micGain = in.micGain;
      float l2 = 0.0f, r2 = 0.0f;
      for (int f = 0; f < frames; ++f) {
        const float l = micGain * micBuffer[2 * f];
        const float r = micGain * micBuffer[2 * f + 1];
        // The voice takes the master gain here but no talk-over factor; its share of the master
        // bus gets that gain with the rest at the end.
        samplerMicBus[2 * f] += l * masterGain;
        samplerMicBus[2 * f + 1] += r * masterGain;
        cueBus[2 * f] += l;
        cueBus[2 * f + 1] += r;
        masterBus[2 * f] += l;
        masterBus[2 * f + 1] += r;
        l2 += l * l + kVuFloor;
        r2 += r * r + kVuFloor;
      }
      FMicVu.Add(l2, r2, frames);
    } else {
      Clear(micBuffer, frames);
    }
  }

  // Headphone bus: every channel at its cue level, then the master before
  // its master gain at the cue/program mix. Split: the cued channels in mono
  // on the left, the master in mono on the right, each at full level.
  const int split = in.split;
  const float cueChannelGain = split ? 1.0f : in.cueChannelGain;
  for (int i = 0; i < count; ++i) {
    // The fader has no part in this, so a closed channel can still be cued. A cue level of 0.5, a
    // trim of 2 and a mix of 0.25 give 0.25.
    const float k = in.cueLevel[i] * in.trim[i] * (in.cueAlwaysFull[i] ? 1.0f : cueChannelGain);
    if (k != 0.0f) AddScaled(cueBus, FBuses[i].get(), k, frames);
  }
  const float masterInCue = in.masterInCue;
  if (split) {
    for (int f = 0; f < frames; ++f) {
      // The left side goes first because it needs the cue's right sample before the next line
      // overwrites it: 0.2 and 0.6 give 0.4 on the left.
      cueBus[2 * f] = (cueBus[2 * f] + cueBus[2 * f + 1]) * 0.5f;
      cueBus[2 * f + 1] = (masterBus[2 * f] + masterBus[2 * f + 1]) * 0.5f;
    }
  } else if (masterInCue > 0.0f) {
    AddScaled(cueBus, masterBus, masterInCue, frames);
  }
  ScaleSamples(cueBus, in.monitorGain, 2 * frames);
  FlushDenormals(cueBus, frames);
  SumSquares(cueBus, frames, &FSavedCueL2, &FSavedCueR2);
  FCueVu.Add(FSavedCueL2, FSavedCueR2, frames);

  // Comes after the headphone mix, which takes its share of the master from the bus as it is
  // before this gain.
  ScaleSamples(masterBus, masterGain, 2 * frames);
}

void CQVAudioMixer::FinishMaster(float* masterBus, int frames) {
  if (CQVMixerChannel* master = FMasterChannel.load(std::memory_order_acquire)) master->Render(masterBus, frames);
  FlushDenormals(masterBus, frames);
  // The meter reads what leaves the mixer: after the limiter. The balance
  // only lowers one side, so it cannot push the limited master over.
  if (CEffect* limiter = FMasterLimiter.load(std::memory_order_acquire)) limiter->Process(masterBus, frames, 0.0f);
  float l2, r2;
  SumSquares(masterBus, frames, &l2, &r2);
  FMasterVu.Add(l2, r2, frames);
  ApplyBalance(masterBus, frames);
}

void CQVAudioMixer::RenderZonePiece(float* masterBus, float* cueBus, int frames) {
  // Differs from MixPiece in that every channel goes to the master through its ramp, and there are
  // no deck buses, no limiter and no repeated pieces.
  Clear(masterBus, frames);
  Clear(cueBus, frames);
  RenderChannels(frames);
  const int count = FChannelCount.load(std::memory_order_relaxed);
  for (int i = 0; i < count; ++i) {
    const float* signal = FBuses[i].get();
    for (int f = 0; f < frames; ++f) {
      const float g = StepRamp(i);
      masterBus[2 * f] += g * signal[2 * f];
      masterBus[2 * f + 1] += g * signal[2 * f + 1];
    }
  }

  CQVMixerChannel* mic = FMicChannel.load(std::memory_order_acquire);
  const int onAir = mic && FMicOnAir.load(std::memory_order_relaxed);
  const float micGain = FMicGain.load(std::memory_order_relaxed);
  float* micBuffer = FMicBuffer.get();
  if (mic) {
    if (onAir)
      mic->Render(micBuffer, frames);
    else
      Clear(micBuffer, frames);
    if (FTalkOver.load(std::memory_order_relaxed))
      for (int i = 0; i < 2 * frames; ++i) masterBus[i] *= kTalkOverGain;
    if (onAir) {
      float l2 = 0.0f, r2 = 0.0f;
      for (int f = 0; f < frames; ++f) {
        const float l = micGain * micBuffer[2 * f];
        const float r = micGain * micBuffer[2 * f + 1];
        masterBus[2 * f] += l;
        masterBus[2 * f + 1] += r;
        l2 += l * l + kVuFloor;
        r2 += r * r + kVuFloor;
      }
      FMicVu.Add(l2, r2, frames);
    }
  }

  if (CQVMixerChannel* master = FMasterChannel.load(std::memory_order_acquire)) master->Render(masterBus, frames);
  const float masterGain = FMasterGain.load(std::memory_order_relaxed);
  // Here the gain follows the master channel and precedes the cue mix, so the headphones' share of
  // the master changes with it.
  for (int i = 0; i < 2 * frames; ++i) masterBus[i] *= masterGain;
  FlushDenormals(masterBus, frames);
  float l2, r2;
  SumSquares(masterBus, frames, &l2, &r2);
  FMasterVu.Add(l2, r2, frames);

  if (cueBus) {
    const int split = FPhonesSplit.load(std::memory_order_relaxed);
    const float cueChannelGain = FCueChannelGain.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
      const float* signal = FBuses[i].get();
      const float trim = FTrim[i].load(std::memory_order_relaxed);
      const int side = FCrossfaderSide[i].load(std::memory_order_relaxed);
      if (split && (side == 0 || side == 1)) {
        // Split headphones: side A in the left ear, side B in the right, mono.
        for (int f = 0; f < frames; ++f) cueBus[2 * f + side] += (signal[2 * f] + signal[2 * f + 1]) * 0.5f * trim;
        continue;
      }
      const float k = FCueLevel[i].load(std::memory_order_relaxed) * trim *
                      (FCueAlwaysFull[i].load(std::memory_order_relaxed) ? 1.0f : cueChannelGain);
      for (int v = 0; v < 2 * frames; ++v) cueBus[v] += signal[v] * k;
    }
    const float masterInCue = FMasterInCue.load(std::memory_order_relaxed);
    if (!split && masterInCue > 0.0f)
      for (int v = 0; v < 2 * frames; ++v) cueBus[v] += masterBus[v] * masterInCue;
    if (onAir)
      for (int v = 0; v < 2 * frames; ++v) cueBus[v] += micGain * micBuffer[v];
    const float monitor = FMonitorGain.load(std::memory_order_relaxed);
    for (int v = 0; v < 2 * frames; ++v) cueBus[v] *= monitor;
    FlushDenormals(cueBus, frames);
    SumSquares(cueBus, frames, &l2, &r2);
    FCueVu.Add(l2, r2, frames);
  }
  // Applied last, so neither the meter nor the headphones' share of the master shows the balance.
  ApplyBalance(masterBus, frames);
}

// ---- Automix ----

void CQVAudioMixer::SetAutomixCallbacks(TAutomixProgressFn progress, TAutomixFadeStartFn fadeStart, void* user) {
  FOnAutomixProgress = progress;
  FOnAutomixFadeStart = fadeStart;
  FAutomixUser = user;
}

void CQVAudioMixer::SetAutomix(int on, float seconds, int value) {
  if (on) FAutomixLockTimer = -1.0f;
  FAutomixSeconds = seconds;
  FAutomixValue = value;
  FAutomixOn = on;
}

void CQVAudioMixer::SetAutomixLock(int lock, float seconds) {
  if (lock) {
    FAutomixLocked = 1;
  } else if (seconds > 0.0f) {
    // A timed release keeps the lock until AutomixTick has counted the seconds down; without a
    // time it opens at once.
    FAutomixLocked = 1;
    FAutomixLockTimer = seconds;
  } else {
    FAutomixLocked = 0;
    FAutomixLockTimer = -1.0f;
  }
}

void CQVAudioMixer::StartAutomixFade(int direction, float seconds, int value) {
  // A negative time stands for the one given to SetAutomix.
  if (seconds < 0.0f) seconds = FAutomixSeconds;
  // A zero fade time finishes at the next tick instead of dividing by zero.
  FFadeSpeed = seconds > 0.0f ? 128.0f / seconds : 1e9f;
  // The fade starts where the crossfader stands, at a speed meant for the whole way: 8 seconds
  // give 16 positions per second, so a fade from 64 to 127 takes about 4 seconds.
  FFadePosition = static_cast<float>(FCrossfaderPosition);
  // -1 fades to the opposite side, judged by the middle at 64; 0 goes to side A and other values
  // to side B.
  if (direction == -1)
    FFadeTowardsB = FFadePosition < 64.0f ? 1 : 0;
  else
    FFadeTowardsB = direction == 0 ? 0 : 1;
  int hint;
  if (FFadeTowardsB)
    hint = FFadePosition < 42.0f ? 1 : 0;
  else
    hint = FFadePosition > 96.0f ? 2 : 1;
  if (FOnAutomixFadeStart) FOnAutomixFadeStart(hint, FFadeTowardsB, value, FAutomixUser);
  FFadeValue = value;
  // Cleared so that the next tick reports a start, even if another fade was already running.
  FWasFading = 0;
  FFading = 1;
}

// Moves the fade on by the elapsed time and returns 0 when none is running, otherwise the
// callback's result, or 1 without a callback. The crossfader is not moved here; the position is
// handed to the callback.
int CQVAudioMixer::AutomixTick(float elapsedSeconds) {
  if (FAutomixLockTimer > 0.0f) {
    FAutomixLockTimer -= elapsedSeconds;
    if (FAutomixLockTimer <= 0.0f) {
      FAutomixLocked = 0;
      DebugLog("automix lock has been CLEARED by timer");
    }
  }
  if (FAutomixOn && !FAutomixLocked && !FFading) {
    const int fadeFrames = static_cast<int>(FAutomixSeconds * kSourceRate);
    // The playing deck is taken from the crossfader alone: channel 0 below the middle, channel 1
    // from there on.
    const int playing = FCrossfaderPosition < 64 ? 0 : 1;
    CAudioSignalSource* source = playing < FChannelCount.load() ? FSources[playing] : nullptr;
    if (source) {
      const int length = source->GetLength();
      int end = source->GetRangeEndFrame();
      // A range end in the first half of the track is not used: with a length of 1000, an end of
      // 400 gives 1000, while 900 stays.
      if (!(end > length / 2)) end = length;
      // A position already past the end gives a negative rest and starts the fade too.
      if (end - source->GetPosition() <= fadeFrames) StartAutomixFade(-1, FAutomixSeconds, FAutomixValue);
    }
  }
  const int started = FFading && !FWasFading ? 1 : 0;
  FWasFading = FFading;
  if (!FFading) return 0;
  int finished = 0;
  if (FFadeTowardsB) {
    FFadePosition += FFadeSpeed * elapsedSeconds;
    if (FFadePosition >= 127.0f) {
      FFadePosition = 127.0f;
      finished = 1;
    }
  } else {
    FFadePosition -= FFadeSpeed * elapsedSeconds;
    if (FFadePosition <= 0.0f) {
      FFadePosition = 0.0f;
      finished = 1;
    }
  }
  // Cleared before the callback, so a new fade started from inside it is not wiped out.
  if (finished) FFading = 0;
  if (!FOnAutomixProgress) return 1;
  return FOnAutomixProgress(static_cast<int>(std::lround(FFadePosition)), FFadeTowardsB, started, finished,
                            FFadeValue, FAutomixUser);
}
