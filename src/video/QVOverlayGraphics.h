#pragma once
// Overlay pages: timed groups of overlay items read from an XML document (a
// file or the reply of the scheduling service), queued and shown one after
// another according to their durations and time windows.
//
// Threads: the worker (FetchSchedule, every 100 ms at idle priority) reads
// documents and frees released pages; the render thread runs AdvancePage and
// ReleasePageVideos and alone touches the current and next page. The two
// share only the page queue and the release queue (each under its own short
// lock) and atomic flags. addNewPagesFromXML may run on any one thread at a
// time (the worker, or a test). Set* calls may come from any thread.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/PackedTime.h"
#include "common/QVThread.h"
#include "video/OverlayItems.h"
#include "video/QVVideoSimpleRenderer.h"

constexpr int kOverlayPageMaxItems = 300;
// Items one document may add over all its pages: a small document can name
// many pages, and each item holds a few kilobytes before any picture.
constexpr int kOverlayDocumentMaxItems = 3000;
constexpr int kOverlayTriggerBytes = 256;
// Clips of one page that get a renderer (each has a decoding thread).
constexpr int kOverlayPageMaxClips = 8;
constexpr int kOverlayWorkerPeriodMs = 100;
constexpr int kOverlayReplyBytes = 3145728;
// Passes the worker waits after failed schedule requests: doubles from 1 up
// to this many (30 s), back to none after a reply.
constexpr int kOverlayMaxBackoffPasses = 300;

struct TQVOverlayPage {
  // The rectangle (fractions of the output, top counted from the top) its
  // text and picture items are placed in, and their opacity factor.
  float left = 0.0f, top = 0.0f, width = 1.0f, height = 1.0f, opacity = 1.0f;
  int id = 0;  // never negative; -1 marks a released page
  float duration = 0.0f;  // milliseconds
  float elapsed = -1.0f;  // milliseconds since the page became current
  int referenceWidth = 720;
  int referenceHeight = 576;
  char trigger[kOverlayTriggerBytes] = {};
  std::vector<std::unique_ptr<TQVOverlayItem>> items;
  // The clip renderer of each item (null for other items), made when the
  // page becomes the next one, so only the current and the next page decode.
  std::vector<std::unique_ptr<QVVideoSimpleRenderer>> clips;
  TQVSchedule schedule{};
};

// Draws one item of the current page (render thread).
using OverlayPageDrawCallback = void (*)(TQVOverlayItem* item, TQVOverlayPage* page, int openGL,
                                         void* device, int width, int height, double frameTime,
                                         int preview, int hidden, void* user);
using OverlayClock = TQVPackedTime (*)();
// The page item drawing of the output: a clip through its renderer (opened
// and set playing on its first draw), any other item as an overlay item
// placed in the page's rectangle and faded by its opacity. hidden is the
// caller's, turned by each item's layer (OverlayItemHidden).
void DrawOverlayPageItem(TQVOverlayItem* item, TQVOverlayPage* page, int openGL, void* device,
                         int width, int height, double frameTime, int preview, int hidden, void* user);
using OverlayTriggerPoster = void (*)(const char* url);

// 1 when url may be requested as a page trigger: an http URL whose host is
// schedulerHost (without regard to case), "localhost", or a numeric loopback
// address (127.0.0.0/8 in dotted form, [::1]); never another name.
int IsOverlayTriggerAllowed(const char* url, const char* schedulerHost);
// The file a document names for an image or clip item, inside clipsFolder
// (an existing folder): name (and the document's sub-folder subFolder, may
// be empty) must be relative without ".." and resolve, links followed, to a
// regular file inside the folder. Backslashes count as separators. Empty
// when refused.
std::string ResolveOverlayMediaPath(const std::string& clipsFolder, const std::string& subFolder,
                                    const char* name);

class QVOverlayGraphics {
 public:
  // startWorker 0 leaves FetchSchedule to the caller (tests).
  QVOverlayGraphics(OverlayPageDrawCallback drawCallback, void* user, int startWorker = 1);
  ~QVOverlayGraphics();
  QVOverlayGraphics(const QVOverlayGraphics&) = delete;
  QVOverlayGraphics& operator=(const QVOverlayGraphics&) = delete;

  // Reads the pages of a file (path) or of a document in memory (text).
  // whatToRead 2 reads no pages; playAsSoonAsPossible implies clearing.
  // 1 when the document had an "overlay" root.
  int addNewPagesFromXML(const char* path, const char* text, int whatToRead,
                         int clearExistingPages, int playAsSoonAsPossible);
  void RequestRead(int whatToRead, int clearExistingPages, int playAsSoonAsPossible, int wake);
  void SetScheduleSource(const char* host, const char* path, int port, const char* text);
  // The folder image and clip files of documents must lie in.
  void SetClipsFolder(const char* folder);
  void SetClock(OverlayClock clock);
  void SetTriggerPoster(OverlayTriggerPoster poster);
  void FetchSchedule();
  void AdvancePage(double frameTime, int openGL, void* device, int width, int height, int preview,
                   int hidden);
  void ReleasePageVideos();
  // Render thread: the current page's picture textures only (made again on
  // the next draw); its clips play on.
  void ReleasePagePictures();
  void PlaySoonest();
  void Stop();
  int IsPageCurrent(const TQVOverlayPage* page) const;

  // Inspection (any thread).
  int GetQueuedPageCount();
  // Render thread.
  TQVOverlayPage* GetCurrentPage() const { return FCurrent; }
  TQVOverlayPage* GetNextPage() const { return FNext; }
  // Schedule requests the worker actually sent.
  int GetFetchAttempts() const { return FFetchAttempts.load(); }

 private:
  static int WorkerCallback(void* self);
  std::unique_ptr<TQVOverlayPage> ReadPage(const void* pageNode, int* itemBudget);
  void ReleasePage(TQVOverlayPage* page);
  // Render thread: gives up the page's displays, then releases it.
  void RetirePage(TQVOverlayPage* page);
  void StartClips(TQVOverlayPage* page);
  void EmptyPageQueueIntoRelease();
  TQVOverlayPage* PopQueuedPage();
  void FreeReleasedPages();
  void PostTrigger(const TQVOverlayPage* page);

  OverlayPageDrawCallback FDrawCallback;
  void* FUser;
  std::atomic<OverlayClock> FClock;
  std::atomic<OverlayTriggerPoster> FTriggerPoster{nullptr};

  std::mutex FQueueLock;  // guards FPageQueue
  std::deque<TQVOverlayPage*> FPageQueue;
  std::mutex FReleaseLock;  // guards FReleaseQueue
  std::deque<TQVOverlayPage*> FReleaseQueue;

  // Render thread's own.
  TQVOverlayPage* FCurrent = nullptr;
  TQVOverlayPage* FNext = nullptr;
  TQVPackedTime FLastStepTime = 0;

  std::atomic<int> FPlayAsSoonAsPossible{0};
  std::mutex FSourceLock;  // guards the texts below
  std::string FClipsFolder;   // configured folder, resolved
  std::string FDocumentSub;   // the reading document's sub-folder (reader's own)
  std::string FScheduleHost = "localhost";
  std::string FSchedulePath = "/marketingSchedule.xml";
  std::string FScheduleText;
  std::atomic<int> FSchedulePort{80};

  std::atomic<int> FReadRequested{0};
  std::atomic<int> FReadWhat{0}, FReadClear{0}, FReadSoonest{0};
  int FBackoffPasses = 0;  // worker's own
  int FSkipPasses = 0;     // worker's own
  std::atomic<int> FFetchAttempts{0};

  std::unique_ptr<QVPeriodicThread> FWorker;
  std::atomic<int> FWorkerStop{0}, FWorkerDone{0};
  std::atomic<int> FRenderStop{0}, FRenderReleased{0};
  std::atomic<std::thread::id> FRenderThread{};  // the thread AdvancePage last ran on
  int FStopped = 0;
};
