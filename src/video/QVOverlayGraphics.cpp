/*
 * Turns XML overlay documents into timed pages and steps them on the output. A worker pass posts
 * to the scheduling service and appends the pages of the reply to a queue; on the render thread,
 * AdvancePage moves them into a next slot, then a current slot, and draws the current page's
 * items. Finished pages return through a release queue, so they are freed by a worker pass and not
 * while a frame is drawn. Once queued, a page belongs to one holder at a time: page queue, slot or
 * release queue. Stopping goes render side first, worker second, because the worker's last pass
 * frees what the render side gave up.
 */
#include "video/QVOverlayGraphics.h"

#include <GL/glew.h>
#include <arpa/inet.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/CQVHttpAsyncSender.h"
#include "common/DebugLog.h"
#include "common/HttpClient.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "video/VideoTextItems.h"

namespace {

constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The type test matters because the white space between tags appears as text nodes among the
// children. Names are compared with regard to case, and a null node is simply no match.
bool IsElement(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// A missing and an empty attribute both give an empty string; only found tells them apart.
std::string AttrText(const xmlNode* node, const char* name, int* found = nullptr) {
  XmlText value(GetXmlAttr(node, name));
  if (found) *found = value ? 1 : 0;
  return value ? std::string(XmlChars(value)) : std::string();
}

int LayerOfWord(const std::string& word) {
  const char* w = word.c_str();
  if (strcasecmp(w, "music") == 0) return kOverlayLayerMusic;
  if (strcasecmp(w, "marketing") == 0 || strcasecmp(w, "overlays") == 0) return kOverlayLayerOverlays;
  if (strcasecmp(w, "both") == 0 || strcasecmp(w, "all") == 0) return kOverlayLayerAll;
  return kOverlayLayerNone;
}

// An unknown or missing word gives -1. ReadPage still keeps such an item, but makes no file lookup
// for it.
int TypeOfWord(const std::string& word) {
  const char* w = word.c_str();
  if (strcasecmp(w, "text") == 0) return kOverlayText;
  if (strcasecmp(w, "image") == 0) return kOverlayImage;
  if (strcasecmp(w, "video") == 0) return kOverlayClip;
  return -1;
}

int StyleOfWord(const std::string& word, int found) {
  const char* w = word.c_str();
  if (!found) return -1;
  if (strcasecmp(w, "bold") == 0) return 0;
  if (strcasecmp(w, "italic") == 0) return 1;
  if (strcasecmp(w, "bolditalic") == 0 || strcasecmp(w, "italicbold") == 0) return 2;
  return -1;
}

// Splits a document's relative name into its parts; false for an absolute
// name, a drive letter, a URL or any ".." part.
bool SplitRelative(std::string name, std::vector<std::string>* parts) {
  // Done before the checks, so that "..\x" is caught by the same ".." test as "../x".
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  // Empty and "." parts are dropped: "a//./b" gives "a" and "b". Parts are appended to what the
  // vector already holds, which lets the caller collect a sub-folder and a name with two calls.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts->push_back(part);
    start = end + 1;
  }
  return true;
}

// Gives an empty string when the path does not exist or can't be resolved. With a null buffer
// realpath allocates the result, so it has to be freed here.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::string();
  std::string out(real);
  std::free(real);
  return out;
}

// Decided on the address itself: a name is resolved later and may lead
// anywhere, whatever it starts with.
bool IsLoopbackHost(const char* host) {
  if (strcasecmp(host, "localhost") == 0) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host, &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The literal of "[address]", alone or before a port or path; empty otherwise.
std::string BracketedHost(const char* authority) {
  // "[::1]:80/x" gives "::1", while "[::1]x" gives nothing, because the bracket must be followed
  // by the end, a port or a path.
  if (authority[0] != '[') return std::string();
  const char* close = std::strchr(authority, ']');
  if (!close || (close[1] != '\0' && close[1] != ':' && close[1] != '/')) return std::string();
  return std::string(authority + 1, close);
}

void PostThroughSender(const char* url) { CQVHttpAsyncSender::GetInstance()->PostURL(url, 0); }

}  // namespace

int IsOverlayTriggerAllowed(const char* url, const char* schedulerHost) {
  if (!url || !*url) return 0;
  // Only plain http: SplitHttpUrl would take any other scheme's name as the host.
  if (std::strstr(url, "://") && strncasecmp(url, "http://", 7) != 0) return 0;
  // A bracketed literal is decided by the loopback test alone and is not compared with
  // schedulerHost. A URL without a scheme is accepted too and is read from its first character.
  const std::string literal = BracketedHost(strncasecmp(url, "http://", 7) == 0 ? url + 7 : url);
  if (!literal.empty()) return IsLoopbackHost(literal.c_str()) ? 1 : 0;
  char host[kHttpUrlMaxHost + 1];
  char path[kHttpUrlMaxPath + 1];
  int port = 0;
  if (!SplitHttpUrl(url, host, &port, path)) return 0;
  if (IsLoopbackHost(host)) return 1;
  // With a null or empty schedulerHost only the loopback hosts above are allowed.
  return schedulerHost && *schedulerHost && strcasecmp(host, schedulerHost) == 0 ? 1 : 0;
}

// Checks twice: first the text of both names, then the real location on disk after links are
// followed. An empty result stands for every kind of refusal, so callers need one test only.
std::string ResolveOverlayMediaPath(const std::string& clipsFolder, const std::string& subFolder,
                                    const char* name) {
  if (clipsFolder.empty() || !name || !*name) return std::string();
  std::vector<std::string> parts;
  if (!subFolder.empty() && !SplitRelative(subFolder, &parts)) return std::string();
  if (!SplitRelative(name, &parts) || parts.empty()) return std::string();
  const std::string root = RealPath(clipsFolder);
  if (root.empty()) return std::string();
  std::string joined = root;
  for (const std::string& part : parts) joined += "/" + part;
  // The prefix compared below includes the separator: with the root "/clips", a file in "/clips2"
  // would otherwise pass as lying inside it.
  const std::string real = RealPath(joined);
  // A link inside the folder may still point out of it.
  if (real.size() <= root.size() + 1 || real.compare(0, root.size() + 1, root + "/") != 0)
    return std::string();
  // Folders, devices and pipes are refused as well, since only a regular file counts.
  struct stat info {};
  if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  return real;
}

QVOverlayGraphics::QVOverlayGraphics(OverlayPageDrawCallback drawCallback, void* user,
                                     int startWorker)
    : FDrawCallback(drawCallback), FUser(user), FClock(&GetPackedLocalTime) {
  FTriggerPoster.store(&PostThroughSender);
  // The thread is started last, when every member its first pass uses is set up.
  if (startWorker) {
    FWorker = std::make_unique<QVPeriodicThread>();
    FWorker->Start(&QVOverlayGraphics::WorkerCallback, this, 0, kOverlayWorkerPeriodMs);
  }
}

QVOverlayGraphics::~QVOverlayGraphics() { Stop(); }

int QVOverlayGraphics::WorkerCallback(void* self) {
  static_cast<QVOverlayGraphics*>(self)->FetchSchedule();
  return 0;
}

void QVOverlayGraphics::SetScheduleSource(const char* host, const char* path, int port,
                                          const char* text) {
  // Null texts become empty and long ones are cut. The worker copies host and path at the start of
  // a request, so a change applies from the next request on.
  std::lock_guard<std::mutex> hold(FSourceLock);
  FScheduleHost = std::string(host ? host : "").substr(0, 127);
  FSchedulePath = std::string(path ? path : "").substr(0, 511);
  FScheduleText = std::string(text ? text : "").substr(0, 2047);
  FSchedulePort.store(port);
}

void QVOverlayGraphics::SetClipsFolder(const char* folder) {
  std::lock_guard<std::mutex> hold(FSourceLock);
  FClipsFolder = folder ? folder : "";
}

void QVOverlayGraphics::SetClock(OverlayClock clock) {
  FClock.store(clock ? clock : &GetPackedLocalTime);
}

void QVOverlayGraphics::SetTriggerPoster(OverlayTriggerPoster poster) {
  FTriggerPoster.store(poster ? poster : &PostThroughSender);
}

void QVOverlayGraphics::RequestRead(int whatToRead, int clearExistingPages,
                                    int playAsSoonAsPossible, int wake) {
  // The details are stored before the flag, so a worker that sees the flag also sees them. There
  // is one slot only: a second request before the worker's pass replaces the first.
  FReadWhat.store(whatToRead);
  FReadClear.store(clearExistingPages);
  FReadSoonest.store(playAsSoonAsPossible);
  FReadRequested.store(1);
  // A wake runs a pass at once but does not end a back-off; that pass just uses up one of
  // FSkipPasses.
  if (wake && FWorker) FWorker->Wake();
}

void QVOverlayGraphics::PlaySoonest() { FPlayAsSoonAsPossible.store(1); }

int QVOverlayGraphics::GetQueuedPageCount() {
  std::lock_guard<std::mutex> hold(FQueueLock);
  return static_cast<int>(FPageQueue.size());
}

// The caller becomes the owner of the page and must hand it to ReleasePage or RetirePage. Null
// when the queue is empty.
TQVOverlayPage* QVOverlayGraphics::PopQueuedPage() {
  std::lock_guard<std::mutex> hold(FQueueLock);
  if (FPageQueue.empty()) return nullptr;
  TQVOverlayPage* page = FPageQueue.front();
  FPageQueue.pop_front();
  return page;
}

void QVOverlayGraphics::ReleasePage(TQVOverlayPage* page) {
  if (!page) return;
  std::lock_guard<std::mutex> hold(FReleaseLock);
  FReleaseQueue.push_back(page);
}

// The displays must go first: once the page is in the release queue, the worker may delete it at
// any moment.
void QVOverlayGraphics::RetirePage(TQVOverlayPage* page) {
  if (!page) return;
  for (auto& clip : page->clips)
    if (clip) clip->ReleaseDisplay();
  ReleasePage(page);
}

// May run twice on the same page, as next and again as current: renderers that exist are kept and
// those already open are left alone.
void QVOverlayGraphics::StartClips(TQVOverlayPage* page) {
  if (!page) return;
  // clips runs parallel to items, so an item's renderer is found by its index.
  page->clips.resize(page->items.size());
  int made = 0;
  for (size_t i = 0; i < page->items.size(); ++i) {
    const TQVOverlayItem* item = page->items[i].get();
    if (item->type != kOverlayClip) continue;
    if (!page->clips[i]) {
      // Clip items past the limit keep a null renderer, and DrawOverlayPageItem then draws nothing
      // for them.
      if (made >= kOverlayPageMaxClips) continue;
      page->clips[i] = std::make_unique<QVVideoSimpleRenderer>();
    }
    ++made;
    QVVideoSimpleRenderer* clip = page->clips[i].get();
    // The item's duration is in milliseconds and is passed on in seconds, so 5000 becomes 5.0. The
    // clip is opened while its page still waits; DrawOverlayPageItem sets it playing.
    if (!clip->IsOpen() && !clip->IsOpenRequested()) clip->Open(item->text, item->duration / 1000.0, 0);
  }
}

void DrawOverlayPageItem(TQVOverlayItem* item, TQVOverlayPage* page, int openGL, void* device,
                         int width, int height, double frameTime, int preview, int hidden, void*) {
  if (!item || !page) return;
  if (item->type != kOverlayClip) {
    // The page's top counts down from the top of the output like its items'
    // document values; the drawing counts upwards.
    TQVOverlayPageRect rect;
    rect.xOffset = page->left;
    // The page's bottom edge counted upwards: top 0.1 and height 0.3 give 0.6.
    rect.yOffset = 1.0f - page->top - page->height;
    rect.xScale = page->width;
    rect.yScale = page->height;
    rect.opacity = page->opacity;
    DrawOverlayItem(item, &rect, preview, width, height, frameTime, hidden, openGL, device);
    return;
  }
  hidden = OverlayItemHidden(*item, hidden);
  // The renderer is looked up by the item's position in the page. The second bound covers a page
  // whose clips were not yet sized by StartClips.
  QVVideoSimpleRenderer* clip = nullptr;
  for (size_t i = 0; i < page->items.size() && i < page->clips.size(); ++i)
    if (page->items[i].get() == item) clip = page->clips[i].get();
  if (!clip) return;
  if (!clip->IsOpen() && !clip->IsOpenRequested())
    clip->Open(item->text, -1.0, 1);
  else
    clip->SetPlaying(1);
  // The clip fills the view: its full-view quad lies two units ahead.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -2.0f);
  clip->Draw(frameTime, openGL, device, width, height, preview, hidden);
  glPopMatrix();
}

// The pages pass through a local list, so the two locks are held one after the other and never
// nested; that leaves no lock order for other methods to respect.
void QVOverlayGraphics::EmptyPageQueueIntoRelease() {
  std::deque<TQVOverlayPage*> pages;
  {
    std::lock_guard<std::mutex> hold(FQueueLock);
    pages.swap(FPageQueue);
  }
  std::lock_guard<std::mutex> hold(FReleaseLock);
  for (TQVOverlayPage* page : pages) FReleaseQueue.push_back(page);
}

void QVOverlayGraphics::FreeReleasedPages() {
  std::deque<TQVOverlayPage*> pages;
  {
    std::lock_guard<std::mutex> hold(FReleaseLock);
    // Taking the whole list at once keeps the lock short: the render thread can release further
    // pages while these are being destroyed.
    pages.swap(FReleaseQueue);
  }
  for (TQVOverlayPage* page : pages) {
    // Not the render thread: textures left on an item are handed over for
    // deletion rather than deleted here.
    for (auto& item : page->items) ReleaseOverlayItem(item.get(), 0, 1);
    page->id = -1;
    delete page;
  }
}

int QVOverlayGraphics::addNewPagesFromXML(const char* path, const char* text, int whatToRead,
                                          int clearExistingPages, int playAsSoonAsPossible) {
  // Pages already queued would otherwise be shown before the new ones.
  if (playAsSoonAsPossible) clearExistingPages = 1;
  if (path)
    DebugLog("QVOverlayGraphics::addNewPagesFromXML - whatToRead=%d, clearExistingPages=%d, "
             "playAsSoonAsPossible=%d - file '%s'",
             whatToRead, clearExistingPages, playAsSoonAsPossible, path);
  else
    DebugLog("QVOverlayGraphics::addNewPagesFromXML - whatToRead=%d, clearExistingPages=%d, "
             "playAsSoonAsPossible=%d - data 's'",
             whatToRead, clearExistingPages, playAsSoonAsPossible);
  // path wins over text when both are given; with neither, document stays null and the call fails
  // below.
  xmlDoc* document = nullptr;
  if (path)
    document = ReadXmlDocument(path);
  else if (text)
    document = xmlReadMemory(text, static_cast<int>(std::strlen(text)), "overlays.xml", nullptr,
                             kParseOptions);
  if (!document) {
    DebugLog("XML not parsed successfully [addNewPagesFromXML]");
    return 0;
  }
  const xmlNode* root = xmlDocGetRootElement(document);
  if (!root) {
    DebugLog("XML is empty [addNewPagesFromXML]");
    xmlFreeDoc(document);
    return 0;
  }
  if (!IsElement(root, "overlay")) {
    DebugLog("XML root node is NOT 'overlay' [addNewPagesFromXML]");
    xmlFreeDoc(document);
    return 0;
  }
  int found = 0;
  const std::string sub = AttrText(root, "ClipsPath", &found);
  // Set before any page is read, because ReadPage resolves file names against it. Without the
  // attribute the earlier value stays.
  if (found) FDocumentSub = sub;
  if (whatToRead != 2) {
    bool cleared = false;
    // One budget is shared by all pages of the document, and ReadPage counts it down.
    int itemBudget = kOverlayDocumentMaxItems;
    for (const xmlNode* pages = root->children; pages; pages = pages->next) {
      if (!IsElement(pages, "pages")) continue;
      for (const xmlNode* node = pages->children; node; node = node->next) {
        if (!IsElement(node, "page")) continue;
        std::unique_ptr<TQVOverlayPage> page = ReadPage(node, &itemBudget);
        if (!page) continue;
        // The old queue is emptied only when the first new page is ready, so the render thread
        // still has pages to take while that one is loading. The flag keeps later pages from
        // sweeping out the earlier pages of this same document.
        if (clearExistingPages && !cleared) {
          EmptyPageQueueIntoRelease();
          cleared = true;
        }
        // Locked for the push alone; reading a page may load pictures and would hold up the render
        // thread.
        std::lock_guard<std::mutex> hold(FQueueLock);
        FPageQueue.push_back(page.release());
      }
    }
    // A document without pages still clears the queue when asked to.
    if (clearExistingPages && !cleared) EmptyPageQueueIntoRelease();
  }
  // Raised after the pages are queued; if it came earlier, AdvancePage could drop the current page
  // and find nothing new to show.
  if (playAsSoonAsPossible) FPlayAsSoonAsPossible.store(1);
  xmlFreeDoc(document);
  return 1;
}

std::unique_ptr<TQVOverlayPage> QVOverlayGraphics::ReadPage(const void* pageNode, int* itemBudget) {
  const auto* node = static_cast<const xmlNode*>(pageNode);
  auto page = std::make_unique<TQVOverlayPage>();
  int found = 0;
  page->id = GetXmlAttrInt(node, "id", &found);
  // Negative ids are kept for released pages, and IsPageCurrent would refuse such a page.
  if (page->id < 0) page->id = 0;
  page->duration = GetXmlAttrFloat(node, "duration", nullptr);
  page->referenceWidth = GetXmlAttrInt(node, "referencewidth", nullptr);
  page->referenceHeight = GetXmlAttrInt(node, "referenceheight", nullptr);
  // Each side is replaced on its own: 50 by 1080 becomes 720 by 1080.
  if (page->referenceWidth < 100) page->referenceWidth = 720;
  if (page->referenceHeight < 100) page->referenceHeight = 576;
  CopyOverlayText(page->trigger, sizeof page->trigger, AttrText(node, "trigger").c_str());
  const struct {
    const char* name;
    float* field;
  } placement[] = {{"left", &page->left},     {"top", &page->top},
                   {"width", &page->width},   {"height", &page->height},
                   {"opacity", &page->opacity}};
  // Only attributes that are present overwrite the fields, so a page without them covers the whole
  // output at full opacity.
  for (const auto& p : placement) {
    const float value = GetXmlAttrFloat(node, p.name, &found);
    if (found) *p.field = value;
  }
  std::string folder;
  {
    // Copied once per page, so the lock is not held while files are looked up and loaded.
    std::lock_guard<std::mutex> hold(FSourceLock);
    folder = FClipsFolder;
  }
  for (const xmlNode* items = node->children; items; items = items->next) {
    if (!IsElement(items, "items")) continue;
    int index = 0;
    for (const xmlNode* itemNode = items->children; itemNode; itemNode = itemNode->next) {
      if (!IsElement(itemNode, "item")) continue;
      // Leaves this "items" block only, but any later block stops here at once too, because
      // neither limit recovers.
      if (static_cast<int>(page->items.size()) >= kOverlayPageMaxItems || *itemBudget <= 0) break;
      const int itemIndex = index++;
      auto item = std::make_unique<TQVOverlayItem>();
      item->id = GetXmlAttrInt(itemNode, "id", nullptr);
      item->showAt = GetXmlAttrFloat(itemNode, "showat", nullptr);
      if (item->showAt < 0.0f) item->showAt = 0.0f;
      item->duration = GetXmlAttrFloat(itemNode, "duration", nullptr);
      // Without a duration of its own the item lasts to the end of the page: in a page of 10000
      // ms, an item shown at 2500 gets 7500.
      if (item->duration <= 0.0f) item->duration = page->duration - item->showAt;
      item->layer = LayerOfWord(AttrText(itemNode, "alwaysontop"));
      item->type = TypeOfWord(AttrText(itemNode, "type"));
      static const char* const kValues[6] = {"left", "top", "width", "height", "opacity", "rotation"};
      static const char* const kFinals[6] = {"finalleft",   "finaltop",     "finalwidth",
                                             "finalheight", "finalopacity", "finalrotation"};
      for (int v = 0; v < 6; ++v) {
        float value = GetXmlAttrFloat(itemNode, kValues[v], nullptr);
        // Documents count top downwards while drawing counts upwards, so 0.2 is stored as 0.8. The
        // final value below is turned the same way, so both ends of a movement agree.
        if (v == kOverlayTop) value = 1.0f - value;
        item->value[v] = value;
        item->start[v] = value;
        float final = GetXmlAttrFloat(itemNode, kFinals[v], &found);
        if (v == kOverlayTop) final = 1.0f - final;
        item->final_[v] = final;
        // Only values whose final attribute is present are marked as animated.
        item->animate[v] = found;
      }
      item->keepAspectRatio = GetXmlAttrBool(itemNode, "maintainaspectratio", nullptr);
      item->useHeightAsReference = GetXmlAttrBool(itemNode, "useheightasreference", nullptr);
      for (const xmlNode* props = itemNode->children; props; props = props->next) {
        if (!IsElement(props, "item-properties")) continue;
        int has = 0;
        std::string value = AttrText(props, "fontname", &has);
        if (has) CopyOverlayText(item->fontName, sizeof item->fontName, value.c_str());
        const int size = GetXmlAttrInt(props, "fontsize", &has);
        if (has) item->fontSize = size;
        value = AttrText(props, "fontstyle", &has);
        item->fontStyle = StyleOfWord(value, has);
        unsigned char r = 0, g = 0, b = 0, a = 0;
        GetXmlAttrColourBytes(props, "font-colour", &r, &g, &b, &a, &has);
        if (has) {
          item->red = r / 255.0f;
          item->green = g / 255.0f;
          item->blue = b / 255.0f;
        }
        value = AttrText(props, "value", &has);
        if (has) CopyOverlayText(item->text, sizeof item->text, value.c_str());
        // Shares the text field with "value" and is read after it, so a file name wins when both
        // are given.
        value = AttrText(props, "filename", &has);
        if (has) CopyOverlayText(item->text, sizeof item->text, value.c_str());
      }
      if (item->type == kOverlayImage || item->type == kOverlayClip) {
        // Only files inside the configured clips folder: a document may not
        // make the program read any file of the machine.
        const std::string file = ResolveOverlayMediaPath(folder, FDocumentSub, item->text);
        // A path too long for the field is refused, since a cut one would name a different file.
        if (file.empty() || file.size() >= sizeof item->text) {
          DebugLog("**     error -- page id=%d item %d NOT loaded, skipping", page->id, itemIndex);
          continue;
        }
        CopyOverlayText(item->text, sizeof item->text, file.c_str());
      }
      // Clips are left out here because StartClips opens them once the page is next in line.
      if (item->type != kOverlayClip) LoadOverlayItem(item.get(), 0, 0);
      page->items.push_back(std::move(item));
      // Reached only by items that were kept, so refused ones cost nothing.
      --*itemBudget;
    }
  }
  ReadSchedules(node, &page->schedule);
  return page;
}

// One worker pass. The order is: finish when stopping, otherwise sit out a back-off or an idle
// pass, otherwise send a request. Each way through also frees the released pages, until the final
// pass has been made.
void QVOverlayGraphics::FetchSchedule() {
  if (FWorkerStop.load()) {
    if (!FWorkerDone.load()) {
      EmptyPageQueueIntoRelease();
      FreeReleasedPages();
      // Set last, because Stop waits for it as the sign that every page has been freed.
      FWorkerDone.store(1);
    }
    return;
  }
  // Asks for more by itself when fewer than two pages are queued, without clearing or hurrying
  // anything.
  if (!FReadRequested.load() && GetQueuedPageCount() < 2) RequestRead(0, 0, 0, 0);
  if (!FReadRequested.load() || FSkipPasses > 0) {
    if (FSkipPasses > 0) --FSkipPasses;
    FreeReleasedPages();
    return;
  }
  // Cleared before the work starts, so a request made during the fetch sets it again and is served
  // by a later pass.
  FReadRequested.store(0);
  const int what = FReadWhat.load(), clear = FReadClear.load(), soonest = FReadSoonest.load();
  std::string host, path;
  {
    std::lock_guard<std::mutex> hold(FSourceLock);
    host = FScheduleHost;
    path = FSchedulePath;
  }
  std::unique_ptr<char[]> buffer(new char[kOverlayReplyBytes]);
  // The buffer carries the request body out and then receives the reply.
  std::strcpy(buffer.get(), "overlays");
  FFetchAttempts.fetch_add(1);
  int start = 0;
  if (HttpPost(host.c_str(), FSchedulePort.load(), path.c_str(), buffer.get(), kOverlayReplyBytes,
               1) == 1) {
    // The reply is searched and parsed as a C string, so it must end inside the buffer.
    buffer[kOverlayReplyBytes - 1] = 0;
    start = FindXmlBodyStart(buffer.get());
  }
  if (start > 0) {
    FBackoffPasses = 0;
    addNewPagesFromXML(nullptr, buffer.get() + start, what, clear, soonest);
  } else {
    // No scheduler answered: wait longer each time instead of asking ten
    // times a second.
    FBackoffPasses = FBackoffPasses ? std::min(FBackoffPasses * 2, kOverlayMaxBackoffPasses) : 1;
    // The waits run 1, 2, 4 and so on to 256, then stay at 300 passes: from 0.1 s up to 30 s at
    // the worker's period.
    FSkipPasses = FBackoffPasses;
  }
  buffer.reset();
  FreeReleasedPages();
}

int QVOverlayGraphics::IsPageCurrent(const TQVOverlayPage* page) const {
  // A page not yet started has elapsed -1 and so has time left. The negated comparison also turns
  // down a NaN in either value.
  if (!page || page->id < 0 || !(page->elapsed < page->duration)) return 0;
  return IsInSchedule(FClock.load()(), &page->schedule);
}

void QVOverlayGraphics::PostTrigger(const TQVOverlayPage* page) {
  if (!page->trigger[0]) return;
  std::string host;
  {
    // The host is copied so that the lock is not held while the request is posted. A refused
    // trigger does not stop the page from being shown.
    std::lock_guard<std::mutex> hold(FSourceLock);
    host = FScheduleHost;
  }
  if (!IsOverlayTriggerAllowed(page->trigger, host.c_str())) {
    DebugLog("overlay page id=%d: trigger refused (not the scheduler host)", page->id);
    return;
  }
  FTriggerPoster.load()(page->trigger);
}

void QVOverlayGraphics::AdvancePage(double frameTime, int openGL, void* device, int width,
                                    int height, int preview, int hidden) {
  // Lets Stop recognise that it is called on this same thread, where waiting for another step
  // would be useless.
  FRenderThread.store(std::this_thread::get_id());
  if (FRenderStop.load()) {
    // Done here because the displays have to be given up on the render thread. The flag is set
    // after both slots are empty, since Stop may go on as soon as it sees it.
    if (!FRenderReleased.load()) {
      RetirePage(FCurrent);
      RetirePage(FNext);
      FCurrent = FNext = nullptr;
      FRenderReleased.store(1);
    }
    return;
  }
  // A preview call only draws, so showing the same page in a preview as well does not count its
  // time twice.
  if (!preview) {
    FLastStepTime = FClock.load()();
    if (FCurrent) FCurrent->elapsed += static_cast<float>(frameTime * 1000.0);
    bool advance = true;
    // The exchange takes the request exactly once. The waiting next page is dropped as well,
    // because it came from the queue before the request.
    if (FPlayAsSoonAsPossible.exchange(0)) {
      RetirePage(FNext);
      FNext = nullptr;
    } else if (IsPageCurrent(FCurrent)) {
      advance = false;
    }
    if (advance) {
      // Time past the end is carried over so that the sequence does not drift: a 5000 ms page left
      // at 5020 starts its successor at 20. It stays 0 when a page is left before its time.
      float leftover = 0.0f;
      if (FCurrent && FCurrent->elapsed >= FCurrent->duration)
        leftover = FCurrent->elapsed - FCurrent->duration;
      // Each round moves the next page up and takes a new one, passing over pages outside their
      // time window. With empty slots and A and B queued, the first round makes A next, the second
      // makes A current and B next. It must end, since every further round uses up a queued page.
      for (;;) {
        RetirePage(FCurrent);
        FCurrent = FNext;
        FNext = PopQueuedPage();
        if (!FNext) break;
        StartClips(FNext);
        if (IsPageCurrent(FCurrent)) break;
      }
      // A page that became current without having been the next one (the
      // first page, or after as-soon-as-possible) starts its clips now.
      StartClips(FCurrent);
      if (FCurrent) {
        // Set only after the loop, which judges waiting pages by their initial elapsed of -1.
        FCurrent->elapsed = leftover;
        PostTrigger(FCurrent);
      }
    }
  }
  if (!FCurrent || !FDrawCallback) return;
  const float elapsed = FCurrent->elapsed;
  for (auto& item : FCurrent->items) {
    // The start counts and the end does not: an item shown at 1000 for 2000 ms is drawn from 1000
    // up to just before 3000. One with no positive duration is drawn for as long as the page is
    // current.
    if (item->duration <= 0.0f || (item->showAt <= elapsed && elapsed < item->showAt + item->duration))
      FDrawCallback(item.get(), FCurrent, openGL, device, width, height, frameTime, preview, hidden,
                    FUser);
  }
}

// Gives up the textures of the other items too, not only the clips' displays. The page stays
// current and its time is untouched.
void QVOverlayGraphics::ReleasePageVideos() {
  if (!FCurrent) return;
  for (auto& clip : FCurrent->clips)
    if (clip) clip->ReleaseDisplay();
  for (auto& item : FCurrent->items) ReleaseOverlayItem(item.get(), 1, 0);
}

void QVOverlayGraphics::ReleasePagePictures() {
  if (!FCurrent) return;
  for (auto& item : FCurrent->items)
    if (item->type != kOverlayClip) ReleaseOverlayItem(item.get(), 1, 0);
}

void QVOverlayGraphics::Stop() {
  if (FStopped) return;
  // Makes a second call harmless, such as the destructor's after an explicit Stop.
  FStopped = 1;
  FRenderStop.store(1);
  // Called on the thread that steps the pages: nobody else will release them.
  const bool onRenderThread = FRenderThread.load() == std::this_thread::get_id();
  // Waits at most about 100 ms for the render thread to give up its pages itself; it may already
  // have ended.
  for (int i = 0; i < 10 && !onRenderThread && !FRenderReleased.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The exchange shows whether AdvancePage has already emptied the slots, so the pages are not
  // queued twice.
  if (!FRenderReleased.exchange(1)) {
    // The render thread no longer draws pages (it is stopped or never ran).
    ReleasePage(FCurrent);
    ReleasePage(FNext);
    FCurrent = FNext = nullptr;
  }
  // Must come after the slots are emptied: the worker frees pages just once after this flag, and a
  // page released later would stay allocated.
  FWorkerStop.store(1);
  if (FWorker) {
    // Saves waiting for the rest of the period. The worker object is destroyed only after its last
    // pass has reported done.
    FWorker->Wake();
    while (!FWorkerDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    FWorker->Stop();
    FWorker.reset();
  } else {
    // Without a worker the final pass runs right here and frees the remaining pages.
    FetchSchedule();
  }
}
