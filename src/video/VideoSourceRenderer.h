#pragma once
// One deck's pictures on the video output. A worker decodes the deck's video
// ahead of its play position into a ring of pictures; on every output frame
// the render thread picks the picture nearest the deck position, uploads it
// into the frame texture when it changed, and keeps a render target of the
// picture's size into which the deck's effect pass draws.
//
// Threads:
// - Render thread (the one owning the output's graphics context): creation
//   and deletion, RenderToTexture, TakeDecoderRequests, Start, Stop,
//   CopyCurrentFrame, the textures and the shown time.
// - Worker (lowest priority, every 25 ms, DecodeAhead): owns the write
//   index, the last position, the primed flag, the measured speed and skip
//   time, and is the only writer of the pictures and their time stamps
//   while it runs.
// - The deck's threads: OnDecoderEvent sets the refill request (atomic).
// FRingLock guards the slot time stamps between the two: the worker holds
// it only to mark a slot empty before decoding into it and to publish the
// time after the decode, never while decoding; the render thread holds it
// from the choice of a picture through its upload, so a picture is never
// uploaded while it is being overwritten. Start allocates the ring before
// the worker starts; Stop joins the worker before freeing it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "video/VideoPictureDecoder.h"

class CAudioSignalSource;
class QVPeriodicThread;
class QVTexture;

// The ring is sized by bytes: at most this much picture memory per renderer,
// and at most kVideoRingDeckSlots pictures for decks A and B (5 s at 25
// pictures a second), kVideoRingOtherSlots for other sources; at least one.
constexpr int64_t kVideoRingBudgetBytes = int64_t{256} << 20;
constexpr int kVideoRingDeckSlots = 128;
constexpr int kVideoRingOtherSlots = 20;
// Slots of a ring for a picture of this size; 0 for no picture.
int VideoRingSlots(int deckIndex, int width, int height);

constexpr int kVideoWorkerPeriodMs = 25;
// How far ahead of the position the worker keeps pictures (CD+G graphics
// change little and are decoded forwards only: a shorter look-ahead).
constexpr double kVideoLookAheadSeconds = 0.5;
constexpr double kVideoCdgLookAheadSeconds = 0.15;
// A picture further than this from the position is not shown (outside CD+G)
// and makes the worker seek.
constexpr double kVideoNearEnoughSeconds = 1.0;
// A worker whose newest picture is this far behind a deck going forward (it
// got too little processor time) skips ahead: it gives the decoder a target,
// and the pictures on the way are passed over unconverted, instead of
// decoding every picture the deck already passed (outside CD+G); a playing
// deck too far from every picture is met the same way. The worker measures
// the deck's speed as it goes (speeds above kVideoMostSpeed are jumps) and
// aims ahead of it by this factor times what the last skips took (at most
// kVideoNearEnoughSeconds); that time shrinks by kVideoSkipCostDecay a skip
// while skips take less.
constexpr double kVideoBehindSeconds = 0.1;
constexpr double kVideoMostSpeed = 4.0;
constexpr double kVideoSkipLeadFactor = 1.5;
constexpr double kVideoSkipCostDecay = 0.75;

// Seconds of the steady clock: the worker's clock unless a test sets one.
double SteadySeconds();

class CVideoSourceRenderer {
 public:
  // A deck's renderer on its video decoder (GetVideoDecoder(deckIndex)),
  // installing OnDecoderEvent there; without a decoder it logs once and
  // never starts. source drives the pictures (may be null: position 0).
  CVideoSourceRenderer(int deckIndex, int useOpenGL, CAudioSignalSource* source);
  // The same on a given decoder (not installed anywhere; the caller keeps it).
  CVideoSourceRenderer(int deckIndex, int useOpenGL, CAudioSignalSource* source, QVVideoPictureDecoder* decoder);
  // Stops, deletes the textures and removes itself from the deck's decoder
  // (waiting for a position report under way).
  ~CVideoSourceRenderer();
  CVideoSourceRenderer(const CVideoSourceRenderer&) = delete;
  CVideoSourceRenderer& operator=(const CVideoSourceRenderer&) = delete;

  // The decoder's position callback (deck threads): for CD+G graphics the
  // ring is refilled on the next worker pass; otherwise nothing.
  static void OnDecoderEvent(void* owner, float seconds, int flag);

  // Render thread, once per output frame before the effects: acts on the
  // decoder's requests, then uploads the picture nearest the deck position
  // when it changed.
  void RenderToTexture();
  // Render thread: takes the decoder's requests in one step and acts on
  // them (stop frees the ring, start allocates it at the new picture size and
  // starts the worker unless startWorker is 0). Returns the bits taken.
  int TakeDecoderRequests(int startWorker = 1);
  // Allocates the ring at the decoder's picture size; startWorker 0 leaves
  // the passes to the caller (tests). Nothing when started or without a
  // picture size.
  void Start(int startWorker = 1);
  void Stop();
  // One worker pass (the worker's body; tests call it while no worker runs).
  void DecodeAhead();
  // Tests: the clock (seconds) the worker measures the deck's speed and its
  // skips by; before the worker starts.
  void SetClock(double (*clock)()) { FClock = clock; }
  // The slot nearest time among those holding a picture (-1: none) and its
  // distance; the first of equal candidates wins. Caller holds FRingLock or
  // is the worker.
  void FindNearestFrame(double time, int* index, double* distance) const;
  // Copies the picture RenderToTexture would show into buffer (bytes long):
  // 1, or 0 when not started, no picture is near enough or it does not fit.
  int CopyCurrentFrame(void* buffer, size_t bytes, double* time = nullptr);

  // Render thread: the frame texture and the render target; null before the
  // first picture. DeleteTextures drops both.
  QVTexture* GetFrameTexture() const { return FFrameTexture; }
  QVTexture* GetRenderTarget() const { return FRenderTarget; }
  void DeleteTextures();

  int IsStarted() const { return FStarted.load(); }
  int HasDecoder() const { return FDecoder != nullptr; }
  // Size of the ring's pictures; -1 while stopped.
  int GetPictureWidth() const { return FPictureWidth; }
  int GetPictureHeight() const { return FPictureHeight; }
  // Time stamp of the picture in the frame texture (-1: none); any thread.
  double GetShownTime() const { return FShownTime.load(); }
  // Slots and picture bytes allocated by Start (0 when stopped).
  int GetRingSize() const { return static_cast<int>(FRing.size()); }
  int64_t GetRingBytes() const { return FRingBytes; }
  // Source position in seconds (0 without a source).
  double GetPositionSeconds() const;

 private:
  struct TSlot {
    std::unique_ptr<uint8_t, void (*)(void*)> pixels{nullptr, nullptr};
    double time = -1.0;  // -1: empty; written under FRingLock by the worker
  };
  static int WorkerBody(void* self);
  // Decodes into the slot after the write index; the picture's time or -1.
  double DecodeNext(int target);
  // DecodeNext, timing the skip SkipTarget just aimed.
  double Decode(int target);
  // Notes the deck's position now and its speed since the last look (kept
  // over a jump).
  void Observe(double position);
  // The time of the picture decoded last (-1: none).
  double NewestTime() const;
  static bool IsBehind(double newest, double position);
  // The seek target (frames) of a skip from position.
  int SkipTarget(double position);
  // Render thread, FRingLock held: the slot to show at position, or -1.
  int ChooseSlot(double position) const;
  void Upload(int slot);

  int FDeckIndex;
  int FUseOpenGL;
  CAudioSignalSource* FSource;
  std::unique_ptr<QVDecoderVideoPictures> FOwnDecoder;
  QVVideoPictureDecoder* FDecoder;
  CDecoderVideo* FInstalledIn = nullptr;
  std::atomic<int> FRefill{0};
  std::atomic<int> FStarted{0};
  std::unique_ptr<QVPeriodicThread> FWorker;

  // Set by Start / Stop on the render thread while no worker runs.
  std::vector<TSlot> FRing;
  int64_t FRingBytes = 0;
  size_t FPictureBytes = 0;
  int FPictureWidth = -1;
  int FPictureHeight = -1;
  mutable std::mutex FRingLock;

  // The worker's own.
  int FWriteIndex = -1;
  double FLastPosition = -1.0;
  int FPrimed = 0;
  double (*FClock)() = &SteadySeconds;
  double FSpeed = 0.0;           // deck seconds a second
  double FLastSeen = -1.0;      // the clock at the last position noted
  double FSkipSeconds = 0.0;     // what skips took
  double FSkipStart = -1.0;      // the clock when the skip under way began

  // The render thread's own.
  QVTexture* FFrameTexture = nullptr;
  QVTexture* FRenderTarget = nullptr;
  std::atomic<double> FShownTime{-1.0};  // written by the render thread only
};

// The renderers of decks A and B (render thread): made with the output's
// graphics context, deleted before it goes (the decks outlive them).
void InitVideoSourceRenderers(int useOpenGL);
void DeinitVideoSourceRenderers(int useOpenGL);
// RenderToTexture of both renderers (the effect pass's upload step).
void RenderVideoSourceTextures();
// DeleteTextures of both renderers (before a Direct3D device reset): their
// shown time goes back to -1, so the next frame uploads the picture again.
void ReleaseVideoSourceTextures();
// The render target (renderTarget != 0) or the frame texture of deck 0 or 1;
// null otherwise. What the frame composition draws from.
QVTexture* GetVideoSourceTexture(int deck, int renderTarget);
// The renderer of deck 0 or 1, or null. Render thread; other threads only
// while the output runs (tests).
CVideoSourceRenderer* GetVideoSourceRenderer(int deck);
// Called on the render thread when a deck's textures were just created, so
// the composition gives them the deck's effect and transition programs
// again; null (the start value) calls nothing.
void SetVideoTexturesCreatedCallback(void (*callback)(int deck));
