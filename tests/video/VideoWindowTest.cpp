// The video output window under Xvfb with Mesa's OpenGL: its default place
// and controls, moves and the full-screen state, Escape, the close box that
// only hides it, the crossfader, and frames drawn by the render thread into
// the canvas and the preview.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/slider.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include "support/LogCapture.h"
#include "support/WxTestApp.h"
#include "video/QVD3D9Canvas.h"
#include "video/QVGLCanvas.h"
#include "video/QVVideoPreviewControl_D3D9.h"
#include "video/QVVideoPreviewControl_GL.h"
#include "video/QVVideoPreviewFrame.h"
#include "video/QVVideoRenderLoop.h"
#include "video/VideoFrameDrawer.h"
#include "video/VideoState.h"
#include "video/VideoWindow.h"

// Last: Xlib's macros (None, Bool) would clash with the headers above.
#include <GL/glx.h>

namespace {

using namespace std::chrono_literals;

// Clears each frame to a colour and reads the colour back from the surface
// it drew on, on the render thread.
class ReadBackDrawer : public QVVideoFrameDrawer {
 public:
  void CompositionPass(int preview, int, int, double) override {
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    (preview ? previewPasses : outputPasses).fetch_add(1);
    red.store(pixel[0]);
    blue.store(pixel[2]);
    GLint view[4] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    (preview ? previewWidth : outputWidth).store(view[2]);
    (preview ? previewHeight : outputHeight).store(view[3]);
    (preview ? previewDrawable : outputDrawable).store(glXGetCurrentDrawable());
    if (std::this_thread::get_id() == gui) offGuiThread.store(0);
  }
  // What the drawer says of its frame: 1 plain black.
  int IsFrameBlank() const override { return blank.load(); }

  std::atomic<int> blank{0};
  std::thread::id gui = std::this_thread::get_id();
  std::atomic<int> outputPasses{0}, previewPasses{0}, red{0}, blue{0}, offGuiThread{1};
  std::atomic<int> outputWidth{0}, outputHeight{0}, previewWidth{0}, previewHeight{0};
  std::atomic<unsigned long> outputDrawable{0}, previewDrawable{0};
};

std::atomic<int> g_buttonsShown{-1};
void RecordButtons(int show) { g_buttonsShown.store(show); }

class VideoWindowTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    g_videoEnabled.store(0);
    g_videoPreviewEnabled.store(1);
    g_buttonsShown.store(-1);
    SetVideoButtonsSwitch(&RecordButtons);
    SetVideoFrameDrawer(&FDrawer);
    FMain = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(0, 0), wxSize(900, 600));
    FMain->Show();
  }
  void TearDown() override {
    if (GetVideoFrame()) DestroyVideoWindow(GetVideoFrame());
    ProcessEvents();
    FMain->Destroy();
    ProcessEvents();
    SetVideoFrameDrawer(nullptr);
    SetVideoButtonsSwitch(nullptr);
    g_videoEnabled.store(0);
  }

  QVVideoPreviewFrame* Build(int useOpenGL = 1) {
    CreateVideoWindow(FMain, useOpenGL);
    ProcessEvents();
    return GetVideoFrame();
  }

  static bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ProcessEvents();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  static void PressEscape(wxWindow* window) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(key);
  }

  ReadBackDrawer FDrawer;
  wxFrame* FMain = nullptr;
};

TEST_F(VideoWindowTest, WithoutAWindowNothingMovesAndTheRectangleIsTheDefault) {
  int x = 0, y = 0, w = 0, h = 0, full = 1;
  GetVideoWindowRect(&x, &y, &w, &h, &full);
  EXPECT_EQ((std::vector<int>{x, y, w, h, full}), (std::vector<int>{16, 100, 400, 295, 0}));
  g_videoCrossfader.store(0.5);
  SetVideoWindowRect(100, 50, 800, 600, 1);
  PlaceVideoPreviews(1, 10, 10, 100, 100, FMain);
  ShowVideoPreviews(1);
  SetVideoCrossfader(0.9f);
  EXPECT_EQ(g_videoCrossfader.load(), 0.5);
  EXPECT_EQ(g_buttonsShown.load(), -1);
}

TEST_F(VideoWindowTest, BuiltWithItsControlsAndDrawnByTheRenderThread) {
  QVVideoPreviewFrame* frame = Build();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetPosition(), wxPoint(16, 100));
  EXPECT_EQ(frame->GetClientSize(), wxSize(400, 263));
  EXPECT_EQ(frame->GetCrossfaderSlider()->GetValue(), 50);
  EXPECT_NE(frame->FindWindow(kVideoFullScreenButtonId), nullptr);
  // Video off from the start: the window hidden (as the start-up does), no
  // OpenGL surface and no render thread yet.
  frame->Hide();
  EXPECT_EQ(frame->GetCanvas(), nullptr);
  EXPECT_EQ(frame->GetPreviewGL(), nullptr);
  EXPECT_EQ(frame->GetRenderLoop(), nullptr);

  // A preview placed and shown needs them, with video still off.
  PlaceVideoPreviews(1, -1, -1, -1, -1, FMain);
  QVGLCanvas* canvas = frame->GetCanvas();
  ASSERT_NE(canvas, nullptr) << "Xvfb offers an OpenGL visual";
  EXPECT_EQ(canvas->GetRect(), wxRect(0, 0, 400, 225));
  QVVideoPreviewControl_GL* preview = frame->GetPreviewGL();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetParent(), FMain);
  EXPECT_EQ(preview->GetRect(), wxRect(412, 66, 266, 150));
  EXPECT_TRUE(preview->IsShown());
  PlaceVideoPreviews(0, -1, -1, -1, -1, FMain);
  EXPECT_FALSE(preview->IsShown());

  // Video off: after the first frame, which makes the context, the loop
  // idles.
  ASSERT_TRUE(WaitFor([&] { return FDrawer.outputPasses.load() == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(FDrawer.outputPasses.load(), 1);

  EnableVideoOutput(1);
  EXPECT_EQ(g_buttonsShown.load(), 0) << "the previews take the buttons' place";
  EXPECT_TRUE(preview->IsShown());
  // The toolkit's own loop sizes the native windows of surfaces made after
  // the window was first shown.
  ASSERT_TRUE(WaitFor([&] {
    ProcessToolkitEvents();
    return FDrawer.outputPasses.load() > 12 && preview->GetRenderedFrames() > 3;
  }));
  EXPECT_EQ(FDrawer.offGuiThread.load(), 1);
  EXPECT_NEAR(FDrawer.red.load(), 51, 2) << "the frame was drawn into the window's context";
  EXPECT_NEAR(FDrawer.blue.load(), 153, 2);
  const int output = frame->GetRenderLoop()->GetRenderedFrames();
  EXPECT_NEAR(preview->GetRenderedFrames(), output / 3.0, 2.0) << "the preview every third frame";

  // A new parent makes a new window: drawing goes on there.
  auto* other = new wxPanel(FMain, wxID_ANY, wxPoint(0, 0), wxSize(500, 300));
  PlaceVideoPreviews(1, 5, 6, 160, 90, other);
  EXPECT_EQ(preview->GetParent(), other);
  EXPECT_EQ(preview->GetRect(), wxRect(5, 6, 160, 90));
  const int before = preview->GetRenderedFrames();
  EXPECT_TRUE(WaitFor([&] { return preview->GetRenderedFrames() > before + 3; }));
  PlaceVideoPreviews(0, -1, -1, -1, -1, FMain);
  EXPECT_EQ(preview->GetParent(), FMain);
  EXPECT_FALSE(preview->IsShown());

  DestroyVideoWindow(frame);
  EXPECT_EQ(GetVideoFrame(), nullptr);
}

// While the frame stays plain black the surfaces draw it once; a paint of
// the window or a resize draws it again, and a frame with something on it
// is drawn every pass.
TEST_F(VideoWindowTest, APlainBlackFrameIsNotDrawnAgainUntilTheWindowAsks) {
  QVVideoPreviewFrame* frame = Build();
  ASSERT_NE(frame, nullptr);
  FDrawer.blank.store(1);
  EnableVideoOutput(1);
  QVGLCanvas* canvas = frame->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  const QVVideoRenderLoop* loop = frame->GetRenderLoop();
  // The first frames and the paints of the newly shown windows.
  ASSERT_TRUE(WaitFor([&] { return loop->GetRenderedFrames() > 30; }));
  const auto passesFor = [&](int frames) {
    const int until = loop->GetRenderedFrames() + frames;
    EXPECT_TRUE(WaitFor([&] { return loop->GetRenderedFrames() > until; }));
  };
  passesFor(6);
  const int output = FDrawer.outputPasses.load(), preview = FDrawer.previewPasses.load();
  EXPECT_GE(output, 1);
  EXPECT_GE(preview, 1);
  passesFor(30);
  EXPECT_EQ(FDrawer.outputPasses.load(), output) << "nothing new to show";
  EXPECT_EQ(FDrawer.previewPasses.load(), preview);

  // Paints and sizes come through the toolkit's own main loop.
  const auto toolkitUntil = [](const std::function<bool()>& done) {
    return WaitFor([&] {
      ProcessToolkitEvents();
      return done();
    });
  };
  canvas->Refresh();
  EXPECT_TRUE(toolkitUntil([&] { return FDrawer.outputPasses.load() > output; })) << "a paint draws again";
  frame->GetPreviewGL()->Refresh();
  EXPECT_TRUE(toolkitUntil([&] { return FDrawer.previewPasses.load() > preview; }));
  canvas->SetSize(320, 180);
  EXPECT_TRUE(toolkitUntil([&] { return FDrawer.outputWidth.load() == 320; })) << "a resize draws again";

  FDrawer.blank.store(0);
  const int shown = FDrawer.outputPasses.load();
  passesFor(12);
  EXPECT_GE(FDrawer.outputPasses.load(), shown + 10) << "a frame with something on it is drawn every pass";
  DestroyVideoWindow(frame);
}

// The Direct3D engine's preview: the same control, drawn by the device's
// context through the swap chain on the control's own window at its size,
// and on the new window after a move to another parent.
TEST_F(VideoWindowTest, TheDirect3DPreviewDrawsThroughTheSwapChainOnItsWindow) {
  QVVideoPreviewFrame* frame = Build(0);
  ASSERT_NE(frame, nullptr);
  EnableVideoOutput(1);
  ASSERT_NE(dynamic_cast<QVD3D9Canvas*>(frame->GetCanvas()), nullptr);
  auto* preview = dynamic_cast<QVVideoPreviewControl_D3D9*>(frame->GetPreviewGL());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->GetParent(), FMain);
  EXPECT_EQ(preview->GetRect(), wxRect(412, 66, 266, 150));
  ASSERT_TRUE(WaitFor([&] { return preview->GetRenderedFrames() > 3; })) << "the preview draws";
  EXPECT_EQ(FDrawer.previewWidth.load(), 266);
  EXPECT_EQ(FDrawer.previewHeight.load(), 150);
  EXPECT_EQ(FDrawer.outputWidth.load(), 400);
  EXPECT_NE(FDrawer.previewDrawable.load(), 0u);
  EXPECT_NE(FDrawer.previewDrawable.load(), FDrawer.outputDrawable.load()) << "its own window";
  const unsigned long first = FDrawer.previewDrawable.load();

  // Another parent makes another window: the chain moves there.
  auto* other = new wxPanel(FMain, wxID_ANY, wxPoint(0, 0), wxSize(500, 300));
  PlaceVideoPreviews(1, 5, 6, 160, 90, other);
  EXPECT_EQ(preview->GetParent(), other);
  EXPECT_TRUE(WaitFor([&] { return FDrawer.previewDrawable.load() != first; }));
  const int before = preview->GetRenderedFrames();
  EXPECT_TRUE(WaitFor([&] { return preview->GetRenderedFrames() > before + 3; }));
  EXPECT_EQ(FDrawer.outputWidth.load(), 400) << "the output keeps its own window";

  DestroyVideoWindow(frame);
  EXPECT_EQ(GetVideoFrame(), nullptr);
}

TEST_F(VideoWindowTest, MovesAndSetsItsFullScreenState) {
  QVVideoPreviewFrame* frame = Build();
  ASSERT_NE(frame, nullptr);
  SetVideoEnabled(1);
  ASSERT_NE(frame->GetCanvas(), nullptr);
  const wxSize size = frame->GetSize();
  SetVideoWindowRect(-1, -1, 10, 10, 0);
  EXPECT_EQ(frame->GetPosition(), wxPoint(16, 100));
  SetVideoWindowRect(100, 50, 800, 600, 0);
  ProcessEvents();
  EXPECT_EQ(frame->GetPosition(), wxPoint(100, 50));
  EXPECT_EQ(frame->GetSize(), size) << "the size is not applied";

  // Escape outside full screen does nothing.
  PressEscape(frame->GetCanvas());
  EXPECT_EQ(frame->IsVideoFullScreen(), 0);

  // The placement runs three times with the saved state: it stays on.
  for (int i = 0; i < 3; ++i) SetVideoWindowRect(-1, -1, 0, 0, 1);
  ProcessEvents();
  EXPECT_EQ(frame->IsVideoFullScreen(), 1);
  EXPECT_TRUE(frame->IsFullScreen());
  EXPECT_FALSE(frame->GetCrossfaderSlider()->IsShown());
  EXPECT_FALSE(frame->FindWindow(kVideoFullScreenButtonId)->IsShown());
  EXPECT_GE(frame->GetCanvas()->GetSize().GetWidth(), 1280);
  int x = 0, y = 0, w = 0, h = 0, full = 0;
  GetVideoWindowRect(&x, &y, &w, &h, &full);
  EXPECT_EQ(full, 1);

  PressEscape(frame->GetCanvas());
  ProcessEvents();
  EXPECT_EQ(frame->IsVideoFullScreen(), 0);
  EXPECT_EQ(frame->GetCanvas()->GetSize(), wxSize(400, 225));
  EXPECT_TRUE(frame->GetCrossfaderSlider()->IsShown());
  EXPECT_TRUE(frame->FindWindow(kVideoFullScreenButtonId)->IsShown());

  // The button toggles.
  wxCommandEvent click(wxEVT_BUTTON, kVideoFullScreenButtonId);
  click.SetEventObject(frame->FindWindow(kVideoFullScreenButtonId));
  frame->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(frame->IsVideoFullScreen(), 1);
  SetVideoWindowRect(-1, -1, 0, 0, 0);
  EXPECT_EQ(frame->IsVideoFullScreen(), 0);
}

TEST_F(VideoWindowTest, CloseBoxHidesTheWindowAndSwitchesVideoOff) {
  QVVideoPreviewFrame* frame = Build();
  ASSERT_NE(frame, nullptr);
  EnableVideoOutput(1);
  ASSERT_TRUE(frame->IsShown());
  EXPECT_FALSE(frame->Close(false)) << "the user's close is vetoed";
  ProcessEvents();
  EXPECT_EQ(GetVideoFrame(), frame);
  EXPECT_FALSE(frame->IsShown());
  EXPECT_EQ(g_videoEnabled.load(), 0);
  EXPECT_EQ(g_buttonsShown.load(), 1) << "the enable buttons come back";
  ASSERT_NE(frame->GetPreviewGL(), nullptr);
  EXPECT_FALSE(frame->GetPreviewGL()->IsShown());

  // The render thread goes on idling; enabling shows the window again.
  const int frames = frame->GetRenderLoop()->GetRenderedFrames();
  std::this_thread::sleep_for(300ms);
  EXPECT_LE(frame->GetRenderLoop()->GetRenderedFrames(), frames + 1);
  EnableVideoOutput(0);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(g_buttonsShown.load(), 1) << "no previews placed: the buttons stay";
  EXPECT_TRUE(WaitFor([&] { return frame->GetRenderLoop()->GetRenderedFrames() > frames + 3; }));
}

// Video off since the start: the preview's place and the full-screen state
// the program gives are kept and applied when video is switched on; a
// display without OpenGL is found and logged then, and the window still
// shows, without a canvas.
TEST_F(VideoWindowTest, SwitchedOnLaterTheSurfacesTakeThePlaceGivenBefore) {
  for (const bool withOpenGL : {true, false}) {
    SCOPED_TRACE(withOpenGL ? "OpenGL" : "no OpenGL");
    if (!withOpenGL) QVVideoPreviewFrame::SetDisplayCheck([] { return false; });
    hmtest::LogCapture log;
    QVVideoPreviewFrame* frame = Build();
    ASSERT_NE(frame, nullptr);
    auto* other = new wxPanel(FMain, wxID_ANY, wxPoint(0, 0), wxSize(500, 300));
    PlaceVideoPreviews(0, 5, 6, 160, 90, other);
    PlaceVideoPreviews(0, -1, -1, -1, -1, other);  // the skin's own place stays
    SetVideoWindowRect(-1, -1, 0, 0, 1);
    int x = 0, y = 0, w = 0, h = 0, full = 0;
    GetVideoWindowRect(&x, &y, &w, &h, &full);
    EXPECT_EQ(full, 1) << "saved at shutdown as it was given";
    frame->Hide();
    EXPECT_EQ(frame->GetCanvas(), nullptr);
    EXPECT_FALSE(log.Contains("OpenGL"));

    EnableVideoOutput(1);
    EXPECT_TRUE(frame->IsShown());
    ASSERT_NE(frame->GetRenderLoop(), nullptr) << "the render thread runs";
    if (withOpenGL) {
      ASSERT_NE(frame->GetCanvas(), nullptr);
      QVVideoPreviewControl_GL* preview = frame->GetPreviewGL();
      ASSERT_NE(preview, nullptr);
      EXPECT_EQ(preview->GetParent(), other);
      EXPECT_EQ(preview->GetRect(), wxRect(5, 6, 160, 90));
      EXPECT_TRUE(preview->IsShown());
      EXPECT_EQ(frame->IsVideoFullScreen(), 1);
      EXPECT_TRUE(WaitFor([&] { return preview->GetRenderedFrames() > 3; })) << "the preview draws";
      EXPECT_FALSE(log.Contains("OpenGL"));
    } else {
      EXPECT_EQ(frame->GetCanvas(), nullptr);
      EXPECT_EQ(frame->GetPreviewGL(), nullptr);
      EXPECT_TRUE(log.Contains("error: video output: the display offers no OpenGL visual"));
      EXPECT_EQ(g_buttonsShown.load(), 0);
      ShowVideoPreviews(1);  // nothing more to build or report
      int reports = 0;
      for (const std::string& message : log.Messages()) reports += message.find("OpenGL") != std::string::npos;
      EXPECT_EQ(reports, 1);
    }
    DestroyVideoWindow(frame);
    ProcessEvents();
    QVVideoPreviewFrame::SetDisplayCheck(nullptr);
    g_videoEnabled.store(0);
  }
}

TEST_F(VideoWindowTest, CrossfaderFollowsTheSliderAndTheSetter) {
  QVVideoPreviewFrame* frame = Build();
  ASSERT_NE(frame, nullptr);
  SetVideoCrossfader(0.254f);
  EXPECT_EQ(frame->GetCrossfaderSlider()->GetValue(), 25);
  EXPECT_NEAR(g_videoCrossfader.load(), 0.254, 1e-6);
  wxSlider* slider = frame->GetCrossfaderSlider();
  slider->SetValue(80);
  wxScrollEvent scroll(wxEVT_SCROLL_THUMBTRACK, kVideoCrossfaderSliderId, 80);
  scroll.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(scroll);
  EXPECT_NEAR(g_videoCrossfader.load(), 0.8, 1e-9);
}

}  // namespace
