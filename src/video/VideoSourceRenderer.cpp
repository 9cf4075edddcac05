#include "video/VideoSourceRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/codecs/DecoderVideo.h"
#include "audio/deck/AudioSignalSource.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/QVThread.h"
#include "video/QVTexture.h"

namespace {

// Written by the render thread, read by others (tests, state checks).
std::atomic<CVideoSourceRenderer*> g_videoSourceRenderers[2] = {};
void (*g_texturesCreated)(int deck) = nullptr;

// Pictures the worker decodes after the first one of a pass, at most.
constexpr int kMaxPicturesPerPass = 64;
// Nothing is ever this far from a position (seconds).
constexpr double kNoDistance = 3600.0;

int64_t PictureBytes(int width, int height) {
  return width > 0 && height > 0 ? int64_t{width} * height * 4 : 0;
}

}  // namespace

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int VideoRingSlots(int deckIndex, int width, int height) {
  const int64_t bytes = PictureBytes(width, height);
  if (bytes <= 0) return 0;
  const int64_t most = deckIndex < 2 ? kVideoRingDeckSlots : kVideoRingOtherSlots;
  return static_cast<int>(std::clamp<int64_t>(kVideoRingBudgetBytes / bytes, 1, most));
}

CVideoSourceRenderer::CVideoSourceRenderer(int deckIndex, int useOpenGL, CAudioSignalSource* source)
    : CVideoSourceRenderer(deckIndex, useOpenGL, source, nullptr) {
  CDecoderVideo* decoder = GetVideoDecoder(deckIndex);
  if (!decoder) {
    DebugLog("CVideoSourceRenderer -- ERROR -- can not get codec object");
    return;
  }
  FOwnDecoder = std::make_unique<QVDecoderVideoPictures>(decoder);
  FDecoder = FOwnDecoder.get();
  FInstalledIn = decoder;
  decoder->SetPositionCallback(&CVideoSourceRenderer::OnDecoderEvent, this);
}

CVideoSourceRenderer::CVideoSourceRenderer(int deckIndex, int useOpenGL, CAudioSignalSource* source,
                                           QVVideoPictureDecoder* decoder)
    : FDeckIndex(deckIndex), FUseOpenGL(useOpenGL), FSource(source), FDecoder(decoder) {}

CVideoSourceRenderer::~CVideoSourceRenderer() {
  Stop();
  DeleteTextures();
  // A position report running now ends before this returns.
  if (FInstalledIn && FInstalledIn->FOwner.load() == this) FInstalledIn->SetPositionCallback(nullptr, nullptr);
}

void CVideoSourceRenderer::OnDecoderEvent(void* owner, float seconds, int flag) {
  (void)seconds;
  (void)flag;
  auto* renderer = static_cast<CVideoSourceRenderer*>(owner);
  if (renderer && renderer->FDecoder && renderer->FDecoder->IsCdg()) renderer->FRefill = 1;
}

double CVideoSourceRenderer::GetPositionSeconds() const {
  return FSource ? static_cast<double>(FSource->GetPosition()) / kSourceRate : 0.0;
}

int CVideoSourceRenderer::TakeDecoderRequests(int startWorker) {
  if (!FDecoder) return 0;
  // Taken whole in one step: a request raised after this is seen next frame.
  const int requests = FDecoder->TakeRequests();
  if (requests & (kVideoRequestStop | kVideoRequestStart)) Stop();
  if (requests & kVideoRequestStart) Start(startWorker);
  return requests;
}

void CVideoSourceRenderer::Start(int startWorker) {
  if (FStarted.load() || !FDecoder) return;
  const int width = FDecoder->GetWidth();
  const int height = FDecoder->GetHeight();
  const int slots = VideoRingSlots(FDeckIndex, width, height);
  if (slots <= 0) return;  // no file open (opened and closed again meanwhile)
  FShownTime.store(-1.0);
  FLastPosition = -1.0;
  FWriteIndex = -1;
  FPrimed = 0;
  FSpeed = 0.0;
  FLastSeen = -1.0;
  FSkipSeconds = 0.0;
  FSkipStart = -1.0;
  FRefill = 0;
  FPictureWidth = width;
  FPictureHeight = height;
  FPictureBytes = static_cast<size_t>(PictureBytes(width, height));
  // Whole 16-byte blocks, as the decoder writes into aligned rows.
  const size_t allocated = (FPictureBytes + 15) / 16 * 16;
  FRing.resize(static_cast<size_t>(slots));
  FRingBytes = 0;
  for (TSlot& slot : FRing) {
    slot.time = -1.0;
    slot.pixels = {static_cast<uint8_t*>(std::aligned_alloc(16, allocated)), &std::free};
    if (!slot.pixels) {
      DebugLog("CRITICAL ERROR -- can not allocate memory for the video frames !!!");
      continue;
    }
    FRingBytes += static_cast<int64_t>(allocated);
  }
  if (startWorker) {
    FWorker = std::make_unique<QVPeriodicThread>();
    FWorker->Start(&CVideoSourceRenderer::WorkerBody, this, 1, kVideoWorkerPeriodMs);
  }
  FStarted = 1;
}

void CVideoSourceRenderer::Stop() {
  if (!FStarted.load()) return;
  FStarted = 0;
  if (FWorker) {
    FWorker->Stop();  // joins: the ring is free to go
    FWorker.reset();
  }
  FWriteIndex = -1;
  FRing.clear();
  FRingBytes = 0;
  FPictureBytes = 0;
  FPictureWidth = FPictureHeight = -1;
}

int CVideoSourceRenderer::WorkerBody(void* self) {
  static_cast<CVideoSourceRenderer*>(self)->DecodeAhead();
  return 0;
}

void CVideoSourceRenderer::FindNearestFrame(double time, int* index, double* distance) const {
  int best = -1;
  double bestDistance = kNoDistance;
  for (size_t i = 0; i < FRing.size(); ++i) {
    if (FRing[i].time < 0.0) continue;
    const double d = std::fabs(FRing[i].time - time);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  *index = best;
  *distance = bestDistance;
}

double CVideoSourceRenderer::DecodeNext(int target) {
  const int size = static_cast<int>(FRing.size());
  // Slots without memory are passed over.
  int slot = FWriteIndex;
  for (int tries = 0; tries < size; ++tries) {
    slot = (slot + 1) % size;
    if (FRing[static_cast<size_t>(slot)].pixels) break;
  }
  TSlot& into = FRing[static_cast<size_t>(slot)];
  if (!into.pixels) return -1.0;
  {
    const std::lock_guard<std::mutex> hold(FRingLock);
    into.time = -1.0;
  }
  double time = 0.0;
  if (!FDecoder->DecodePicture(into.pixels.get(), FPictureBytes, &time, target)) return -1.0;
  if (FDeckIndex >= 2) time -= FDecoder->GetStartTime();
  // A picture before the file's start still counts as one.
  time = std::max(time, 0.0);
  {
    const std::lock_guard<std::mutex> hold(FRingLock);
    into.time = time;
  }
  FWriteIndex = slot;
  return time;
}

void CVideoSourceRenderer::DecodeAhead() {
  if (!FDecoder || FRing.empty() || FDecoder->PendingRequests() != 0) return;
  const int cdg = FDecoder->IsCdg();
  const double lookAhead = cdg ? kVideoCdgLookAheadSeconds : kVideoLookAheadSeconds;
  const double position = GetPositionSeconds();
  const double length = FSource ? static_cast<double>(FSource->GetLength()) / kSourceRate : -1.0;
  double target = position + lookAhead;
  if (length > 0.0 && target > length) target -= length;  // a looping song goes on at its start
  const bool backwards = position < FLastPosition;
  Observe(position);

  double lowest = kNoDistance;
  double highest = -1.0;
  for (const TSlot& slot : FRing) {
    if (slot.time < 0.0) continue;
    lowest = std::min(lowest, slot.time);
    highest = std::max(highest, slot.time);
  }
  const bool covered = lowest < target && target <= highest;
  // Taken in one step, so a position report arriving during the pass
  // refills on the next one instead of being lost.
  const int refill = FRefill.exchange(0);
  if (!refill && (covered || (cdg && target <= highest))) return;

  int nearest = -1;
  double distance = kNoDistance;
  FindNearestFrame(position, &nearest, &distance);
  const bool far = (nearest < 0 || distance > kVideoNearEnoughSeconds) && FPrimed && (!cdg || refill);
  // Going forward (outside CD+G) the worker may skip ahead; a playing deck
  // that got away from its pictures is met where it will be.
  bool maySkip = !cdg && !backwards;
  int seekTarget = -1;
  if (far && !(maySkip && FSpeed > 0.0)) {
    const int rate = FDecoder->GetAudioSampleRate();
    seekTarget = static_cast<int>(std::lround(rate * position));
    {
      const std::lock_guard<std::mutex> hold(FRingLock);
      for (TSlot& slot : FRing) slot.time = -1.0;
    }
    FWriteIndex = -1;
    FLastPosition = -1.0;
    // Start a little before the position (a second going backwards or for
    // CD+G), so the pictures around it are there when it arrives; those
    // are wanted, so no skip follows in this pass.
    const int backOff = backwards || cdg ? rate : rate / 10;
    seekTarget = seekTarget - backOff > 0 ? seekTarget - backOff : 0;
    maySkip = false;
  } else if (FPrimed && maySkip && (far || IsBehind(NewestTime(), position))) {
    seekTarget = SkipTarget(position);
  }
  double time = Decode(seekTarget);
  FPrimed = 1;
  // The position is read again after every picture: a worker that gets
  // little processor time sees how far the deck went meanwhile.
  for (int more = 0; more < kMaxPicturesPerPass && time >= 0.0; ++more) {
    if (FDecoder->PendingRequests() != 0) break;
    const double now = GetPositionSeconds();
    Observe(now);
    if (time >= now + lookAhead / 2.0) break;
    time = Decode(maySkip && now >= position && IsBehind(time, now) ? SkipTarget(now) : -1);
  }
}

void CVideoSourceRenderer::Observe(double position) {
  const double now = FClock();
  const double seconds = now - FLastSeen;
  // A jump, or a position read again at once, tells nothing of the speed.
  if (FLastSeen >= 0.0 && FLastPosition >= 0.0 && seconds > 0.001) {
    const double speed = (position - FLastPosition) / seconds;
    if (speed >= 0.0 && speed <= kVideoMostSpeed) FSpeed = speed;
  }
  FLastSeen = now;
  FLastPosition = position;
}

double CVideoSourceRenderer::NewestTime() const {
  return FWriteIndex >= 0 ? FRing[static_cast<size_t>(FWriteIndex)].time : -1.0;
}

bool CVideoSourceRenderer::IsBehind(double newest, double position) {
  return newest >= 0.0 && position - newest > kVideoBehindSeconds;
}

int CVideoSourceRenderer::SkipTarget(double position) {
  // A playing deck goes on while the decoder seeks: aim where it will be
  // when the picture comes, by what the last skips took.
  const double lead = std::min(FSpeed * kVideoSkipLeadFactor * FSkipSeconds, kVideoNearEnoughSeconds);
  FSkipStart = FClock();
  return static_cast<int>(std::lround(FDecoder->GetAudioSampleRate() * (position + lead)));
}

double CVideoSourceRenderer::Decode(int target) {
  const bool skip = target != -1 && FSkipStart >= 0.0;
  const double time = DecodeNext(target);
  if (skip) {
    // A cost shrinks slowly, so one quick skip does not undo what slow ones
    // taught.
    const double seconds = std::max(FClock() - FSkipStart, 0.0);
    FSkipSeconds = std::max(seconds, FSkipSeconds * kVideoSkipCostDecay);
  }
  FSkipStart = -1.0;
  return time;
}

int CVideoSourceRenderer::ChooseSlot(double position) const {
  int nearest = -1;
  double distance = kNoDistance;
  FindNearestFrame(position, &nearest, &distance);
  if (nearest < 0 || (distance > kVideoNearEnoughSeconds && !FDecoder->IsCdg())) return -1;
  return nearest;
}

void CVideoSourceRenderer::RenderToTexture() {
  TakeDecoderRequests();
  if (!FStarted.load()) return;
  const double position = GetPositionSeconds();
  const std::lock_guard<std::mutex> hold(FRingLock);
  const int slot = ChooseSlot(position);
  if (slot < 0) return;  // the previous picture stays
  const double time = FRing[static_cast<size_t>(slot)].time;
  if (time == FShownTime.load()) return;
  FShownTime.store(time);
  Upload(slot);
}

void CVideoSourceRenderer::Upload(int slot) {
  SetTextureRenderingEngine(FUseOpenGL ? kTextureEngineOpenGL : kTextureEngineDirect3D, nullptr);
  int created = 0;
  if (!FFrameTexture && (FFrameTexture = CreateTexture(1))) created = 1;
  if (!FRenderTarget && (FRenderTarget = CreateTexture(1))) created = 1;
  const int nearest = FDecoder->IsCdg();
  if (FFrameTexture) {
    FFrameTexture->SetNearestFilter(nearest);
    if (!FFrameTexture->initWithOrRefreshData(FRing[static_cast<size_t>(slot)].pixels.get(), FPictureWidth,
                                              FPictureHeight, kTextureFormat32, 0)) {
      DebugLog("error: RenderToTexture: can not refresh data");
      delete FFrameTexture;
      FFrameTexture = nullptr;
    }
  }
  if (FRenderTarget) {
    FRenderTarget->SetNearestFilter(nearest);
    if (!FRenderTarget->initDrawToTexture(FPictureWidth, FPictureHeight, kTextureFormat32)) {
      DebugLog("error: RenderToTexture: can not init renderToTexture special texture");
      delete FRenderTarget;
      FRenderTarget = nullptr;
    }
  }
  if (created && g_texturesCreated) g_texturesCreated(FDeckIndex);
}

int CVideoSourceRenderer::CopyCurrentFrame(void* buffer, size_t bytes, double* time) {
  if (!FStarted.load() || !buffer || bytes < FPictureBytes) return 0;
  const double position = GetPositionSeconds();
  const std::lock_guard<std::mutex> hold(FRingLock);
  const int slot = ChooseSlot(position);
  if (slot < 0) return 0;
  std::memcpy(buffer, FRing[static_cast<size_t>(slot)].pixels.get(), FPictureBytes);
  if (time) *time = FRing[static_cast<size_t>(slot)].time;
  return 1;
}

void CVideoSourceRenderer::DeleteTextures() {
  delete FFrameTexture;
  delete FRenderTarget;
  FFrameTexture = nullptr;
  FRenderTarget = nullptr;
  FShownTime.store(-1.0);
}

void InitVideoSourceRenderers(int useOpenGL) {
  for (int deck = 0; deck < 2; ++deck) {
    if (!g_videoSourceRenderers[deck].load())
      g_videoSourceRenderers[deck].store(new CVideoSourceRenderer(deck, useOpenGL, g_decks[deck]));
  }
}

void DeinitVideoSourceRenderers(int useOpenGL) {
  DebugLog("DeinitVideoSourceRenderers opengl=%d", useOpenGL);
  for (auto& slot : g_videoSourceRenderers) {
    // Cleared first, so a reader never gets a renderer being deleted.
    delete slot.exchange(nullptr);  // stops its worker, deletes its textures
  }
}

void RenderVideoSourceTextures() {
  for (auto& slot : g_videoSourceRenderers)
    if (CVideoSourceRenderer* renderer = slot.load()) renderer->RenderToTexture();
}

void ReleaseVideoSourceTextures() {
  for (auto& slot : g_videoSourceRenderers)
    if (CVideoSourceRenderer* renderer = slot.load()) renderer->DeleteTextures();
}

QVTexture* GetVideoSourceTexture(int deck, int renderTarget) {
  CVideoSourceRenderer* renderer = GetVideoSourceRenderer(deck);
  if (!renderer) return nullptr;
  return renderTarget ? renderer->GetRenderTarget() : renderer->GetFrameTexture();
}

CVideoSourceRenderer* GetVideoSourceRenderer(int deck) {
  return deck == 0 || deck == 1 ? g_videoSourceRenderers[deck].load() : nullptr;
}

void SetVideoTexturesCreatedCallback(void (*callback)(int deck)) { g_texturesCreated = callback; }
