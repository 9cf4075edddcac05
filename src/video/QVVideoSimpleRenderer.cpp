/*
 * Plays a video clip by decoding ahead on a worker and showing the picture that is due on the
 * render thread. Open only leaves a request; ReadAhead carries it out, fills FReady up to a
 * horizon, and Draw moves pictures from there to FFree as its clock advances. The worker deletes
 * what lands in FFree, so drawing does not pay for freeing memory. Shutdown runs in a fixed order:
 * texture, worker, then source.
 */
#include "video/QVVideoSimpleRenderer.h"

#include <sys/stat.h>
#include <wx/string.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "audio/codecs/DecoderVideo.h"
#include "common/DebugLog.h"
#include "video/QVTexture.h"

// A picture has one owner at a time: the worker while decoding, FReady, Draw, or FFree. The pixels
// come from aligned_alloc, hence the free in the destructor.
struct QVVideoSimpleRenderer::Picture {
  uint8_t* pixels = nullptr;  // 16-byte aligned
  int width = 0, height = 0;
  double time = 0.0;
  int loop = 0;
  ~Picture() { std::free(pixels); }
};

namespace {

constexpr int kClipSoundRate = 44100;

class FileClipSource : public QVClipSource {
 public:
  FileClipSource() : FDecoder(-1) {}
  int Open(const char* path, double* lengthSeconds, double* frameRate, int* width,
           int* height) override {
    // Local files only: a document must not make the decoder reach the network.
    struct stat info {};
    if (!path || std::strstr(path, "://") || stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    FDecoder.Close();
    TQVAudioFormat format;
    format.FSampleRate = kClipSoundRate;
    format.FChannels = 2;
    if (!FDecoder.Open(wxString::FromUTF8(path), &format, 0)) return 0;
    FDecoder.SetOutputFormat(-1, -1, 4);
    // The length is counted in sound frames: 441000 at 44100 Hz makes 10 seconds. The fallback
    // keeps the division off zero.
    const int rate = format.FSampleRate > 0 ? format.FSampleRate : kClipSoundRate;
    *lengthSeconds = static_cast<double>(format.FLengthFrames) / rate;
    *frameRate = FDecoder.GetFrameRate();
    *width = FDecoder.GetWidth();
    *height = FDecoder.GetHeight();
    // ReadAhead divides by the frame rate and sizes its buffers from width and height, so a zero
    // in any of them counts as a failed open.
    return *frameRate > 0.0 && *width > 0 && *height > 0 ? 1 : 0;
  }
  int Next(uint8_t* pixels, double* time, int rewind) override {
    return FDecoder.seekTo(pixels, time, rewind ? 0 : -1);
  }
  double GetStartTime() override { return FDecoder.GetStartTime(); }

 private:
  CDecoderVideo FDecoder;
};

}  // namespace

std::unique_ptr<QVClipSource> MakeFileClipSource() { return std::make_unique<FileClipSource>(); }

QVVideoSimpleRenderer::QVVideoSimpleRenderer(std::unique_ptr<QVClipSource> source, int startWorker)
    : FSource(std::move(source)) {
  if (startWorker) {
    FWorker = std::make_unique<QVPeriodicThread>();
    FWorker->Start(&QVVideoSimpleRenderer::WorkerCallback, this, 0, kClipWorkerPeriodMs);
  }
}

QVVideoSimpleRenderer::~QVVideoSimpleRenderer() { Close(); }

int QVVideoSimpleRenderer::WorkerCallback(void* self) {
  static_cast<QVVideoSimpleRenderer*>(self)->ReadAhead();
  return 0;
}

int QVVideoSimpleRenderer::Open(const char* fileName, double endTime, int startPlaying) {
  // A result of 1 means the request was taken, not that the file opened. A second request before
  // the worker's next pass replaces the first.
  if (!fileName || std::strlen(fileName) > kClipFileNameMax) return 0;
  std::lock_guard<std::mutex> hold(FRequestLock);
  FFileName = fileName;
  FRequestedEnd = endTime;
  FStartPlayingRequest = startPlaying;
  FOpenRequest.store(1);
  return 1;
}

void QVVideoSimpleRenderer::SetPlaying(int flag) {
  if (FOpen.load()) FPlaying.store(flag ? 1 : 0);
}

void QVVideoSimpleRenderer::PushReady(Picture* picture) {
  std::lock_guard<std::mutex> hold(FReadyLock);
  FReady.push_back(picture);
}

void QVVideoSimpleRenderer::MoveReadyToFree() {
  std::deque<Picture*> pictures;
  {
    std::lock_guard<std::mutex> hold(FReadyLock);
    pictures.swap(FReady);
  }
  std::lock_guard<std::mutex> hold(FFreeLock);
  for (Picture* picture : pictures) FFree.push_back(picture);
}

void QVVideoSimpleRenderer::FreeFreePictures() {
  std::deque<Picture*> pictures;
  {
    std::lock_guard<std::mutex> hold(FFreeLock);
    pictures.swap(FFree);
  }
  for (Picture* picture : pictures) delete picture;
}

void QVVideoSimpleRenderer::ReadAhead() {
  if (FStopRequest.load()) {
    if (!FWorkerStopped.load()) {
      MoveReadyToFree();
      FreeFreePictures();
      // Raised only after both queues are emptied, since Close waits for it before stopping the
      // worker.
      FWorkerStopped.store(1);
    }
    return;
  }
  if (FOpenRequest.load()) {
    std::string name;
    double requestedEnd = -1.0;
    int startPlaying = 0;
    {
      std::lock_guard<std::mutex> hold(FRequestLock);
      name.swap(FFileName);
      requestedEnd = FRequestedEnd;
      startPlaying = FStartPlayingRequest;
      FRequestedEnd = -1.0;
      FStartPlayingRequest = 0;
      // Still "asked to open" until the open is done, so no second request
      // is made in between.
      FOpening.store(1);
      FOpenRequest.store(0);
    }
    // Closed before the attempt, so after a failure SetPlaying is ignored and nothing is decoded.
    FOpen.store(0);
    FPlaying.store(0);
    double length = 0.0, rate = 0.0;
    int width = 0, height = 0;
    if (!FSource->Open(name.c_str(), &length, &rate, &width, &height)) {
      DebugLog("*** error: QVVideoSimpleRenderer can not open video file '%s'", name.c_str());
    } else {
      MoveReadyToFree();
      FPlayClock.store(0.0);
      FLoopCount.store(0);
      FAtEnd.store(0);
      FNewestTime = -1.0;
      // A negative time means nothing has been shown yet, which lets Draw take the first picture
      // whatever its time.
      FShownTime.store(-1.0);
      FFileLength.store(length);
      // A negative end plays the whole file. With a 10 second file, an end of 25 turns looping on,
      // while an end of 8 stops the reading ahead at 8.
      const double end = requestedEnd < 0.0 ? length : requestedEnd;
      FPlayEnd.store(end);
      FLoopNeeded.store(end > length ? 1 : 0);
      FFramePeriod.store(1.0 / rate);
      FWidth = width;
      FHeight = height;
      FOpen.store(1);
      FPlaying.store(startPlaying ? 1 : 0);
    }
    FOpening.store(0);
  }
  if (FOpen.load() && !FAtEnd.load()) {
    const double length = FFileLength.load(), period = FFramePeriod.load();
    const double horizon = std::min(FPlayClock.load() + kClipReadAheadSeconds, FPlayEnd.load());
    // Four bytes per pixel, rounded up to a multiple of 16 as aligned_alloc expects: 3 x 1 pixels
    // need 12 bytes and get 16.
    const size_t bytes = (static_cast<size_t>(FWidth) * FHeight * 4 + 15) / 16 * 16;
    // FNewestTime starts at -1, so the first picture is always wanted when the period is short.
    // Stop and open requests are checked before each picture, so neither waits for the whole
    // read-ahead.
    while (horizon > FNewestTime + period && !FStopRequest.load() && !FOpenRequest.load() &&
           !FAtEnd.load()) {
      auto* picture = new (std::nothrow) Picture;
      if (picture) picture->pixels = static_cast<uint8_t*>(std::aligned_alloc(16, bytes));
      if (picture) {
        picture->width = FWidth;
        picture->height = FHeight;
      }
      if (!picture || !picture->pixels) {
        delete picture;
        DebugLog("*** CRITICAL ERROR -- can not allocate memory for the video frames(2) !!!");
        break;
      }
      double time = 0.0;
      bool decoded = FSource->Next(picture->pixels, &time, 0) == 1;
      if (!decoded) {
        // A failed read counts as the end of the file. Without looping reading stops; otherwise
        // the source is rewound once and the loop count goes up.
        if (!FLoopNeeded.load()) {
          FAtEnd.store(1);
        } else if (FSource->Next(picture->pixels, &time, 1) == 1) {
          FLoopCount.fetch_add(1);
          decoded = true;
        } else {
          DebugLog("*** ERROR -- can not read rewinded frame !!!");
        }
      }
      if (!decoded) {
        delete picture;
        // A file that cannot be read again ends here instead of being retried
        // every pass.
        if (FLoopNeeded.load()) FAtEnd.store(1);
        break;
      }
      picture->loop = FLoopCount.load();
      // Times keep growing across loops: in a 10 second file starting at 0.5, a picture stamped
      // 2.5 in the second run (loop 1) gets 12.0.
      picture->time = picture->loop * length + time - FSource->GetStartTime();
      FNewestTime = picture->time;
      PushReady(picture);
    }
  }
  FreeFreePictures();
}

void QVVideoSimpleRenderer::Draw(double frameTime, int openGL, void* device, int, int, int preview,
                                 int hidden) {
  if (FCloseRequest.load()) {
    // The texture goes before the flag says so: Close reads it after.
    delete FTexture;
    FTexture = nullptr;
    FTextureReleased.store(1);
    return;
  }
  // Only output passes advance the clock and load pictures. A preview pass draws the texture they
  // left, so the clip does not run at double speed.
  if (!preview) {
    if (!FTexture) {
      SetTextureRenderingEngine(openGL ? kTextureEngineOpenGL : kTextureEngineDirect3D, device);
      FTexture = CreateTexture(1);
      if (!FTexture) return;
    }
    if (FPlaying.load()) {
      const double clock = FPlayClock.load();
      // The newest picture whose time has come; older ones are dropped, so a
      // slow output skips pictures instead of falling further behind.
      Picture* due = nullptr;
      {
        std::lock_guard<std::mutex> hold(FReadyLock);
        while (!FReady.empty() && (FReady.front()->time <= clock + 1e-9 || (!due && FShownTime.load() < 0.0))) {
          if (due) {
            std::lock_guard<std::mutex> holdFree(FFreeLock);
            FFree.push_back(due);
          }
          due = FReady.front();
          FReady.pop_front();
        }
      }
      if (due) {
        FShownTime.store(due->time);
        // While hidden, pictures are still consumed and the clock runs on, but the upload is
        // saved.
        if (!hidden && !FTexture->initWithOrRefreshData(due->pixels, due->width, due->height, kTextureFormat32, 0)) {
          DebugLog("*** error: initWithOrRefreshData: can not refresh data");
          delete FTexture;
          FTexture = nullptr;
        }
        std::lock_guard<std::mutex> holdFree(FFreeLock);
        FFree.push_back(due);
      }
      const double advanced = clock + frameTime;
      FPlayClock.store(advanced);
      // Playing stops at the end, yet the texture stays, so the last picture remains visible.
      if (advanced >= FPlayEnd.load() - 1e-9) FPlaying.store(0);
    }
  }
  if (!hidden && FTexture) FTexture->draw(0, 0, 1.0f, 0);
}

void QVVideoSimpleRenderer::ReleaseDisplay() {
  FCloseRequest.store(1);
  delete FTexture;
  FTexture = nullptr;
  FTextureReleased.store(1);
}

void QVVideoSimpleRenderer::Close() {
  // Gives Draw up to 100 ms to delete the texture on its own thread. After ReleaseDisplay the flag
  // is already up and there is no wait.
  if (!FCloseRequest.exchange(1)) {
    for (int i = 0; i < 10 && !FTextureReleased.load(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Not the render thread: a texture it did not release is handed over.
  if (FTexture) HandOverForDeletion(FTexture);
  FTexture = nullptr;
  FStopRequest.store(1);
  if (FWorker) {
    FWorker->Wake();
    while (!FWorkerStopped.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FWorker->Stop();
    FWorker.reset();
  } else {
    // Without a worker, this call does the final emptying of the queues itself.
    ReadAhead();
  }
  // Last, because ReadAhead uses the source until the worker has stopped.
  FSource.reset();
}
