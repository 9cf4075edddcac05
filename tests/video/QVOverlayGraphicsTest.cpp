// Overlay pages: documents read into pages, the page clock on a fake clock,
// the limits on the files and URLs a document may name, and the worker's
// back-off when no scheduler answers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "OffscreenGLContext.h"
#include "OutputFrameReadBack.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"
#include "video/QVOverlayGraphics.h"

namespace {

// Schedules are judged against this fixed noon, so a window that ended on 2 January 2025 is always
// past, whatever day the test runs.
TQVPackedTime g_now = PackTime(2026, 6, 1, 12, 0, 0, 0);
TQVPackedTime FakeNow() { return g_now; }

// A global, because the poster callback takes only the URL and has no user pointer. It outlives
// each test, so SetUp empties it.
std::vector<std::string> g_posted;

// Expected paths go through realpath too, so they still match when the temporary folder itself
// lies behind a link. With a null buffer realpath allocates the result, hence the free; a path
// that does not exist gives an empty string.
std::string RealPathOf(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  const std::string out = real ? real : "";
  free(real);
  return out;
}
// Stands in for the real poster, so a trigger ends up in a list and no request leaves the test.
void RecordPost(const char* url) { g_posted.push_back(url); }

struct Drawn {
  std::vector<int> ids;
};
// The user pointer is the Drawn given to the QVOverlayGraphics constructor. One id is added per
// item and drawn frame, so the list shows both the order and the number of frames an item was
// visible.
void RecordDraw(TQVOverlayItem* item, TQVOverlayPage*, int, void*, int, int, double, int, int,
                void* user) {
  static_cast<Drawn*>(user)->ids.push_back(item->id);
}

class OverlayPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_posted.clear();
    hmtest::TempFolder::WriteFile(clips / "clip.mp4", "x");
    hmtest::TempFolder::WriteFile(clips / "sub/b.mp4", "x");
    hmtest::TempFolder::WriteFile(outside / "secret.mp4", "x");
    graphics.SetClock(&FakeNow);
    graphics.SetTriggerPoster(&RecordPost);
    graphics.SetClipsFolder(clips.Path().c_str());
    // This host is the one the page triggers are compared with; AdvancePageOnTheClock relies on
    // the name.
    graphics.SetScheduleSource("scheduler.lan", "/marketingSchedule.xml", 80, "");
  }
  // Frames of 100 ms until the current page has the id (or 200 frames).
  void Step(int frames, int preview = 0) {
    // Runs exactly the given number of frames, with no early stop. The time is in seconds while
    // documents count milliseconds, so ten steps use up a duration of 1000.
    for (int i = 0; i < frames; ++i) graphics.AdvancePage(0.1, 1, nullptr, 720, 576, preview, 0);
  }
  hmtest::TempFolder clips, outside;
  Drawn drawn;
  // Declared last and so destroyed first, while the Drawn it points to and the clip folders still
  // exist.
  QVOverlayGraphics graphics{&RecordDraw, &drawn, 0};
};

TEST_F(OverlayPagesTest, DocumentIntoPages) {
  const std::string doc =
      "<overlay><pages>"
      "<page id='-4' duration='5000' referencewidth='50' trigger='http://127.0.0.1/t'>"
      "<items>"
      "<item id='1' type='TEXT' top='0.25' finaltop='0.5' showat='2000' alwaysontop='Overlays'"
      " maintainaspectratio='yes' opacity='0.5'>"
      "<item-properties fontname='Sans' fontsize='40' fontstyle='BoldItalic' font-colour='#FF8000'"
      " filename='later' value='first'/></item>"
      "<item id='2' type='video'><item-properties filename='clip.mp4'/></item>"
      "<item id='3' type='video'><item-properties filename='missing.mp4'/></item>"
      "<item id='4' type='image'><item-properties filename='/etc/passwd'/></item>"
      "</items></page>"
      "<page id='9' duration='1000' left='0.1' opacity='0.5'/>"
      "</pages></overlay>";
  ASSERT_EQ(1, graphics.addNewPagesFromXML(nullptr, doc.c_str(), 0, 0, 0));
  ASSERT_EQ(2, graphics.GetQueuedPageCount());
  // The first advance only moves pages up: page one becomes current and page two waits as the
  // next, which is why both can be inspected below.
  Step(1);
  const TQVOverlayPage* page = graphics.GetCurrentPage();
  ASSERT_NE(nullptr, page);
  // The document's negative id of -4 is not kept and reads as 0.
  EXPECT_EQ(0, page->id);
  // The declared reference width of 50 is not kept either; the page ends up with 720 by 576, the
  // frame size that Step passes.
  EXPECT_EQ(720, page->referenceWidth);
  EXPECT_EQ(576, page->referenceHeight);
  ASSERT_EQ(2u, page->items.size());  // the missing and the outside file dropped
  const TQVOverlayItem& text = *page->items[0];
  EXPECT_EQ(kOverlayText, text.type);
  // Documents measure top from the upper edge and the stored value runs the other way: 1 - 0.25 =
  // 0.75. The final top of 0.5 is its own mirror image, so only this line shows the flip.
  EXPECT_DOUBLE_EQ(0.75, text.value[kOverlayTop]);
  EXPECT_FLOAT_EQ(0.5f, text.final_[kOverlayTop]);
  // An item animates only in the values for which the document gives a different final one: top
  // has finaltop, left has nothing.
  EXPECT_EQ(1, text.animate[kOverlayTop]);
  EXPECT_EQ(0, text.animate[kOverlayLeft]);
  // No duration is given, so the item lasts from its start to the page end: 5000 - 2000 = 3000 ms.
  EXPECT_FLOAT_EQ(3000.0f, text.duration);
  EXPECT_EQ(2, text.layer);
  EXPECT_EQ(2, text.fontStyle);
  EXPECT_EQ(1, text.keepAspectRatio);
  // Both filename and value are present, and filename supplies the text although value is written
  // after it.
  EXPECT_STREQ("later", text.text);
  EXPECT_EQ(40, text.fontSize);
  // The middle byte of #FF8000 is 0x80, which is 128 of 255.
  EXPECT_FLOAT_EQ(128 / 255.0f, text.green);
  EXPECT_EQ(kOverlayClip, page->items[1]->type);
  // For a clip the text field holds the resolved absolute path, not the name from the document.
  EXPECT_EQ(RealPathOf(clips.Path()) + "/clip.mp4",
            page->items[1]->text);
  const TQVOverlayPage* next = graphics.GetNextPage();
  ASSERT_NE(nullptr, next);
  EXPECT_FLOAT_EQ(0.1f, next->left);
  EXPECT_FLOAT_EQ(1.0f, next->width);
  EXPECT_FLOAT_EQ(0.5f, next->opacity);
}

TEST_F(OverlayPagesTest, BadDocumentsLeaveTheQueue) {
  ASSERT_EQ(1, graphics.addNewPagesFromXML(nullptr, "<overlay><pages><page/></pages></overlay>", 0, 0, 0));
  // An unclosed document, an empty one and one with the wrong root. They are sent with the
  // as-soon-as-possible flag set, so the page still queued afterwards shows that a document is
  // accepted before the queue is cleared.
  for (const char* bad : {"<overlay><pages>", "", "<other><pages><page/></pages></other>"})
    EXPECT_EQ(0, graphics.addNewPagesFromXML(nullptr, bad, 0, 1, 1)) << bad;
  EXPECT_EQ(1, graphics.GetQueuedPageCount());
  // what-to-read 2 reads no pages; as-soon-as-possible clears the queue.
  graphics.addNewPagesFromXML(nullptr, "<overlay><pages><page/></pages></overlay>", 2, 0, 0);
  EXPECT_EQ(1, graphics.GetQueuedPageCount());
  graphics.addNewPagesFromXML(nullptr, "<overlay><pages><page/><page/></pages></overlay>", 0, 0, 1);
  // Two rather than three: the page queued earlier was dropped before the new pair went in.
  EXPECT_EQ(2, graphics.GetQueuedPageCount());
}

TEST_F(OverlayPagesTest, ItemLimits) {
  std::string doc = "<overlay><pages>";
  for (int p = 0; p < 12; ++p) {
    doc += "<page duration='1000'><items>";
    // One item over the page limit of 300. Across 12 pages that limit alone would still let 3600
    // items through, so the document limit is checked separately below.
    for (int i = 0; i < 301; ++i) doc += "<item type='text'/>";
    doc += "</items></page>";
  }
  doc += "</pages></overlay>";
  graphics.addNewPagesFromXML(nullptr, doc.c_str(), 0, 0, 0);
  Step(1);
  ASSERT_NE(nullptr, graphics.GetCurrentPage());
  EXPECT_EQ(300u, graphics.GetCurrentPage()->items.size());
  // The whole document adds at most kOverlayDocumentMaxItems items.
  size_t total = graphics.GetCurrentPage()->items.size() + graphics.GetNextPage()->items.size();
  for (int i = 0; i < 12; ++i) {
    // Ten steps are one page's 1000 ms, so each round moves one new page into the next slot, where
    // its items are counted once. Twelve rounds outlast the queue, after which the next page is
    // null.
    Step(10);
    if (graphics.GetNextPage()) total += graphics.GetNextPage()->items.size();
  }
  EXPECT_EQ(static_cast<size_t>(kOverlayDocumentMaxItems), total);
}

TEST(OverlayMediaPathTest, StaysInsideTheClipsFolder) {
  hmtest::TempFolder clips, outside;
  hmtest::TempFolder::WriteFile(clips / "a.mp4", "x");
  hmtest::TempFolder::WriteFile(clips / "sub/b.mp4", "x");
  hmtest::TempFolder::WriteFile(outside / "c.mp4", "x");
  // The link's own path lies inside the clips folder and only its target lies outside, so this
  // case fails unless links are resolved before the comparison.
  ASSERT_EQ(0, symlink((outside / "c.mp4").c_str(), (clips / "link.mp4").c_str()));
  const std::string root = RealPathOf(clips.Path());
  // Kept in a variable because the table stores only the character pointer, which must stay valid
  // through the loop.
  const std::string outsideFile = outside / "c.mp4";
  const struct {
    const char* sub;
    const char* name;
    std::string expected;
  } cases[] = {
      {"", "a.mp4", root + "/a.mp4"},
      {"", "sub\\b.mp4", root + "/sub/b.mp4"},
      {"sub", "b.mp4", root + "/sub/b.mp4"},
      {"", "./sub/./b.mp4", root + "/sub/b.mp4"},
      {"", "sub", ""},                // a folder
      {"", "missing.mp4", ""},
      {"", "../x/c.mp4", ""},
      {"sub", "../a.mp4", ""},
      {"..", "a.mp4", ""},
      {"", outsideFile.c_str(), ""},
      {"", "C:\\clips\\a.mp4", ""},
      {"", "http://host/a.mp4", ""},
      {"", "link.mp4", ""},           // a link out of the folder
      {"", "", ""},
  };
  // Single dots are accepted but a parent step is refused outright: "../a.mp4" from "sub" would
  // land on an existing file inside the folder and still gives an empty result.
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, ResolveOverlayMediaPath(clips.Path(), c.sub, c.name)) << c.sub << " " << c.name;
  // With no clips folder set, even a plain name resolves to nothing.
  EXPECT_EQ("", ResolveOverlayMediaPath("", "", "a.mp4"));
}

TEST(OverlayTriggerTest, OnlySchedulerHostOrLoopback) {
  const struct {
    const char* url;
    int allowed;
  } cases[] = {
      {"http://scheduler.lan/start?id=1", 1}, {"SCHEDULER.LAN:8080/x", 1},
      {"http://127.0.0.1:81/x", 1},           {"localhost/x", 1},
      {"http://127.255.3.4/x", 1},            {"http://LocalHost/x", 1},
      {"http://[::1]:81/x", 1},               {"http://[::2]/x", 0},
      {"http://evil.example/x", 0},           {"http://scheduler.lan.evil.example/", 0},
      {"ftp://scheduler.lan/x", 0},           {"", 0},
      // Names resolved later, only looking like a loopback address.
      {"http://127.0.0.1.evil.example/x", 0}, {"http://127.evil.example/x", 0},
      {"http://127.0.0.1@evil.example/x", 0}, {"http://localhost.evil.example/x", 0},
      {"http://128.0.0.1/x", 0},              {"http://127.0.0.1.:81/x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.allowed, IsOverlayTriggerAllowed(c.url, "scheduler.lan")) << c.url;
}

TEST_F(OverlayPagesTest, AdvancePageOnTheClock) {
  // Page 1: 1 s with one item from 0.2 s; page 2: 10 s, an item from 2 s to
  // the page end; page 3 lies outside its schedule; page 4 is the last.
  const std::string doc =
      "<overlay><pages>"
      "<page id='1' duration='1000' trigger='http://evil.example/x'><items>"
      "<item id='10' type='text' showat='200' duration='300'/></items></page>"
      "<page id='2' duration='10000' trigger='http://scheduler.lan/go?p=2'><items>"
      "<item id='20' type='text' showat='2000'/></items></page>"
      "<page id='3' duration='1000'><schedules>"
      "<schedule starttime='20250101000000' endtime='20250102000000'/></schedules></page>"
      "<page id='4' duration='1000'><schedules>"
      "<schedule starttime='20250101000000' endtime='20250102000000'/></schedules></page>"
      "</pages></overlay>";
  graphics.addNewPagesFromXML(nullptr, doc.c_str(), 0, 0, 0);
  Step(1);
  ASSERT_EQ(1, graphics.GetCurrentPage()->id);
  EXPECT_TRUE(g_posted.empty());  // foreign trigger refused
  // The frame that brings a page in does not count towards its time, so after n further steps the
  // elapsed time is n times 100 ms.
  EXPECT_FLOAT_EQ(0.0f, graphics.GetCurrentPage()->elapsed);
  Step(1);
  EXPECT_TRUE(drawn.ids.empty());
  Step(4);  // shown at 0.2, 0.3 and 0.4 s, no longer at 0.5 s
  EXPECT_EQ(std::vector<int>({10, 10, 10}), drawn.ids);
  // Preview frames draw without advancing the clock.
  Step(5, 1);
  // One step and then four make 500 ms; the five preview frames add nothing.
  EXPECT_FLOAT_EQ(500.0f, graphics.GetCurrentPage()->elapsed);
  drawn.ids.clear();
  Step(5);  // 1.0 s: page 2 begins with the leftover 0
  ASSERT_EQ(2, graphics.GetCurrentPage()->id);
  // A trigger is posted as its page becomes current, and once only. Page 1's was refused, so this
  // is the sole entry.
  EXPECT_EQ(std::vector<std::string>({"http://scheduler.lan/go?p=2"}), g_posted);
  drawn.ids.clear();
  Step(19);
  EXPECT_TRUE(drawn.ids.empty());
  Step(1);  // 2.0 s
  EXPECT_EQ(std::vector<int>({20}), drawn.ids);
  Step(79);
  // One draw at 2.0 s and 79 more up to 9.9 s, one frame short of the page's end.
  EXPECT_EQ(80u, drawn.ids.size());
  EXPECT_EQ(2, graphics.GetCurrentPage()->id);
  // At 10 s page 3 (outside its schedule) is skipped; page 4, the last in
  // the queue, is shown even so.
  Step(1);
  ASSERT_NE(nullptr, graphics.GetCurrentPage());
  EXPECT_EQ(4, graphics.GetCurrentPage()->id);
  Step(1);
  // One more frame already leaves no current page, well before page 4's own 1000 ms are over.
  EXPECT_EQ(nullptr, graphics.GetCurrentPage());
}

TEST_F(OverlayPagesTest, PlaySoonestDropsTheNextPage) {
  graphics.addNewPagesFromXML(
      nullptr, "<overlay><pages><page id='1' duration='5000'/><page id='2' duration='5000'/></pages></overlay>",
      0, 0, 0);
  Step(1);
  ASSERT_EQ(1, graphics.GetCurrentPage()->id);
  graphics.addNewPagesFromXML(nullptr, "<overlay><pages><page id='7' duration='5000'/></pages></overlay>", 0, 0, 1);
  Step(1);
  ASSERT_NE(nullptr, graphics.GetCurrentPage());
  // Page 7 replaces page 1 after a single frame, though page 1 had most of its 5000 ms left, and
  // the waiting page 2 never gets its turn.
  EXPECT_EQ(7, graphics.GetCurrentPage()->id);
}

TEST(OverlayWorkerTest, BacksOffWhenNoSchedulerAnswers) {
  // A loopback port nobody listens on.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so bind picks a free one and getsockname reads it back. Once the socket
  // is closed, connections to that port are refused at once instead of timing out.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length));
  close(probe);
  QVOverlayGraphics graphics(nullptr, nullptr, 0);
  graphics.SetScheduleSource("127.0.0.1", "/marketingSchedule.xml", ntohs(address.sin_port), "");
  // Each call is one pass of the worker, made directly so that the count does not depend on
  // timing. The passes skipped between attempts are 1, 2, 4, 8, 16 and 32; after pass 70 come 64
  // more, so the next attempt would be at 135.
  for (int i = 0; i < 100; ++i) graphics.FetchSchedule();
  // Attempts at passes 1, 3, 6, 11, 20, 37 and 70: the waits double.
  EXPECT_EQ(7, graphics.GetFetchAttempts());
}

TEST(OverlayWorkerTest, WorkerThreadStartsAndStops) {
  Drawn drawn;
  auto graphics = std::make_unique<QVOverlayGraphics>(&RecordDraw, &drawn, 1);
  graphics->SetScheduleSource("127.0.0.1", "/x", 1, "");
  graphics->addNewPagesFromXML(nullptr, "<overlay><pages><page duration='100'/></pages></overlay>", 0, 0, 0);
  graphics->RequestRead(0, 0, 0, 1);
  // After the frame that brings the page in, four frames of 50 ms make 200 ms, so the 100 ms page
  // also runs out while the worker is active.
  for (int i = 0; i < 5; ++i) graphics->AdvancePage(0.05, 1, nullptr, 720, 576, 0, 0);
  // Destroyed here while drawn still exists. The test has no expectations of its own: it passes if
  // shutting down neither hangs nor crashes.
  graphics.reset();
}

TEST(OverlayPageClipTest, APageClipPlaysOnTheOutput) {
  // Declared first so that it is destroyed last, after the graphics and the framebuffer that need
  // a current context.
  hmtest::OffscreenGLContext context(64, 48);
  if (!context.Ready()) GTEST_SKIP() << "no OpenGL context on this display";
  hmtest::TempFolder clips;
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=64x48:d=3:r=10", "-f", "lavfi",
                                 "-i", "sine=d=3", "-shortest", "-c:v", "mpeg4", "-c:a", "aac",
                                 clips / "red.mp4"}));
  // Uses the real drawing function instead of RecordDraw, since the result is judged by pixels.
  QVOverlayGraphics graphics(&DrawOverlayPageItem, nullptr, 0);
  graphics.SetClock(&FakeNow);
  graphics.SetClipsFolder(clips.Path().c_str());
  graphics.addNewPagesFromXML(
      nullptr,
      "<overlay><pages><page id='1' duration='60000'><items>"
      "<item id='5' type='video' width='1' height='1' opacity='1'><item-properties filename='red.mp4'/></item>"
      "</items></page></pages></overlay>",
      0, 0, 0);
  hmtest::OutputFrameReadBack frame(64, 48);
  std::vector<uint8_t> pixels;
  bool red = false;
  // The limit is wall-clock time, because the clip's first picture may take a while to appear.
  // Each round sleeps 20 ms and advances the page by 20 ms, so 30 seconds stay well within its
  // 60000 ms.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!red && std::chrono::steady_clock::now() < end) {
    pixels = frame.Draw([&] {
      // The composition's view: full-view quads lie two units ahead.
      glTranslatef(0.0f, 0.0f, -2.0f);
      graphics.AdvancePage(0.02, 1, nullptr, 64, 48, 0, 0);
    });
    // Row 24, column 32 of 64-pixel rows with 4 bytes each: (1536 + 32) * 4 = 6272.
    const uint8_t* centre = &pixels[(24 * 64 + 32) * 4];
    // Bounds instead of exact values, because the lossy video coding shifts pure red slightly.
    red = centre[0] > 200 && centre[1] < 60 && centre[2] < 60;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(red) << "the clip's red picture covers the output";
  ASSERT_NE(nullptr, graphics.GetCurrentPage());
  ASSERT_EQ(1u, graphics.GetCurrentPage()->clips.size());
  EXPECT_EQ(1, graphics.GetCurrentPage()->clips[0]->IsPlaying());
  // The clips are let go while the OpenGL context is still current.
  graphics.ReleasePageVideos();
  graphics.Stop();
}

}  // namespace
