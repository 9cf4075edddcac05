#pragma once
// Plays one video file as an overlay item: its own decoder, decoding about
// half a second ahead on a worker (80 ms, idle priority) into a queue of
// ready pictures, and its own play clock on the render thread, which shows
// the newest picture whose time has come and draws it over the output.
//
// Threads: Open, SetPlaying and the destructor on any one thread (the owner
// of the item). ReadAhead on the worker (it alone uses the source and
// allocates pictures). Draw and ReleaseDisplay on the render thread, which
// owns the texture and writes the play clock and the shown time. Pictures
// go to the render thread through the ready queue and back through the free
// queue, each under its own short lock. Every flag and time both sides read
// is atomic.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "common/QVThread.h"

class QVTexture;

constexpr int kClipWorkerPeriodMs = 80;
constexpr double kClipReadAheadSeconds = 0.5;
constexpr int kClipFileNameMax = 2047;

// The decoding side of a clip (an FFmpeg decoder, or a fake in tests).
class QVClipSource {
 public:
  virtual ~QVClipSource() = default;
  // 1 with the length in seconds, the frame rate and the picture size.
  virtual int Open(const char* path, double* lengthSeconds, double* frameRate, int* width,
                   int* height) = 0;
  // The next picture (width x height x 4 bytes, B, G, R, A), after going back
  // to the start when rewind is set. 1 with *time in seconds.
  virtual int Next(uint8_t* pixels, double* time, int rewind) = 0;
  virtual double GetStartTime() = 0;
};

// The FFmpeg source: local files only (no URL), pictures as 32-bit.
std::unique_ptr<QVClipSource> MakeFileClipSource();

class QVVideoSimpleRenderer {
 public:
  // Starts the worker unless startWorker is 0 (tests call ReadAhead).
  explicit QVVideoSimpleRenderer(std::unique_ptr<QVClipSource> source = MakeFileClipSource(),
                                 int startWorker = 1);
  // Close.
  ~QVVideoSimpleRenderer();
  QVVideoSimpleRenderer(const QVVideoSimpleRenderer&) = delete;
  QVVideoSimpleRenderer& operator=(const QVVideoSimpleRenderer&) = delete;

  // Asks the worker to open fileName and play it until endTime seconds (-1:
  // the file's length; beyond it the file loops). 0 for a name over
  // kClipFileNameMax characters.
  int Open(const char* fileName, double endTime, int startPlaying);
  void SetPlaying(int flag);
  // Render thread, once per composition.
  void Draw(double frameTime, int openGL, void* device, int width, int height, int preview, int hidden);
  void ReleaseDisplay();
  // The worker's pass.
  void ReadAhead();

  int IsOpen() const { return FOpen.load(); }
  // 1 from Open until the worker has tried the file.
  int IsOpenRequested() const { return FOpenRequest.load() || FOpening.load(); }
  int IsPlaying() const { return FPlaying.load(); }
  double GetPlayClock() const { return FPlayClock.load(); }
  double GetShownTime() const { return FShownTime.load(); }
  int GetLoopCount() const { return FLoopCount.load(); }
  int IsAtEnd() const { return FAtEnd.load(); }
  QVTexture* GetTexture() const { return FTexture; }  // render thread

 private:
  struct Picture;
  static int WorkerCallback(void* self);
  void Close();
  void PushReady(Picture* picture);
  void MoveReadyToFree();
  void FreeFreePictures();

  std::unique_ptr<QVClipSource> FSource;  // worker's own
  QVTexture* FTexture = nullptr;          // render thread's own
  std::mutex FReadyLock;                  // guards FReady
  std::deque<Picture*> FReady;
  std::mutex FFreeLock;  // guards FFree
  std::deque<Picture*> FFree;
  std::unique_ptr<QVPeriodicThread> FWorker;
  std::atomic<int> FStopRequest{0}, FWorkerStopped{0};
  std::atomic<int> FCloseRequest{0}, FTextureReleased{0};
  std::atomic<int> FOpen{0}, FPlaying{0};
  std::atomic<double> FFileLength{-1.0}, FPlayEnd{-1.0}, FPlayClock{-1.0};
  std::atomic<double> FShownTime{-1.0}, FFramePeriod{-1.0};
  double FNewestTime = -1.0;  // worker's own
  int FWidth = 0, FHeight = 0;  // worker's own; each picture carries its size
  std::atomic<int> FLoopNeeded{0}, FLoopCount{0}, FAtEnd{0};
  std::mutex FRequestLock;  // guards the pending open below
  std::atomic<int> FOpenRequest{0}, FOpening{0};
  int FStartPlayingRequest = 0;
  double FRequestedEnd = -1.0;
  std::string FFileName;
};
