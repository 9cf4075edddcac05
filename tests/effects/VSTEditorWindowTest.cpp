/*
 * Checks the plug-in editor window against real wx frames: where it is placed, how its size, title
 * and visibility behave, and how a close request reaches the effect that owns it. The close box,
 * the Escape key and OnClose(0) end in the owner's ToggleEditor, which then shows or hides the
 * window, while OnClose(1) destroys the frame. GetPosition, GetHandle and Show must also work
 * without a frame.
 */
#include "effects/VSTEditorWindow.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/frame.h>

#include "effects/Effect.h"
#include "support/WxTestApp.h"

namespace {

// An owner that counts the editor toggles and hides the window as the host does.
class ToggleCounter : public CEffect {
 public:
  ToggleCounter() : CEffect(nullptr, nullptr) {}
  void ToggleEditor() override {
    ++toggles;
    if (window) window->Show(window->IsShown() ? 0 : 1);
  }
  int toggles = 0;
  // Not owned. While it is null, a toggle is counted and nothing is shown or hidden.
  CVSTEditorWindow* window = nullptr;

 protected:
  void ProcessAudio(float*, int, float) override {}
};

class VSTEditorWindowTest : public hmtest::WxAppTest {};

}  // namespace

TEST_F(VSTEditorWindowTest, PlacementAndPosition) {
  struct Case {
    int x, y, wantX, wantY;
  };
  // Each coordinate is judged by itself: below 10 it becomes 100, so 9,200 opens at 100,200 while
  // 10,10 stays.
  const Case cases[] = {{-1, -1, 100, 100}, {10, 10, 10, 10}, {9, 200, 100, 200}, {250, 9, 250, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    CVSTEditorWindow window;
    window.Create(nullptr, nullptr, 1, c.x, c.y);
    ASSERT_NE(window.GetWindow(), nullptr);
    EXPECT_EQ(window.IsShown(), 0);
    EXPECT_FALSE(window.GetWindow()->IsShown());
    int x = 0, y = 0;
    window.GetPosition(&x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
  CVSTEditorWindow window;
  int x = 0, y = 0;
  window.GetPosition(&x, &y);  // no window yet
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(window.GetHandle(), 0u);
  window.Create(nullptr, nullptr, 1, 20, 20);
  window.SetPosition(300, 200);
  window.GetPosition(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
  EXPECT_NE(window.GetHandle(), 0u);  // an X11 window under the test display
}

TEST_F(VSTEditorWindowTest, ClientSizeTitleShowAndDestroy) {
  CVSTEditorWindow window;
  window.Create(nullptr, nullptr, 1, 40, 50);
  window.SetTitle("Echo \xC3\xA9");
  EXPECT_EQ(window.GetWindow()->GetLabel().utf8_string(), "Echo \xC3\xA9");
  // The client area comes out one pixel smaller each way than asked: 401 x 301 gives 400 x 300.
  window.SetClientSize(401, 301);
  window.Show(1);
  hmtest::WxAppTest::ProcessEvents();
  int w = 0, h = 0;
  window.GetWindow()->GetClientSize(&w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  int x = 0, y = 0;
  window.GetPosition(&x, &y);
  EXPECT_EQ(x, 40);  // resizing does not move it
  EXPECT_EQ(y, 50);
  EXPECT_EQ(window.IsShown(), 1);
  EXPECT_TRUE(window.GetWindow()->IsShown());
  window.Show(0);
  EXPECT_FALSE(window.GetWindow()->IsShown());
  window.OnClose(1);
  EXPECT_EQ(window.GetWindow(), nullptr);
  EXPECT_EQ(window.GetHandle(), 0u);
  window.Show(1);  // no window: only the flag
  EXPECT_EQ(window.IsShown(), 1);
}

TEST_F(VSTEditorWindowTest, CloseBoxAndEscapeCallTheOwner) {
  ToggleCounter owner;
  CVSTEditorWindow window;
  owner.window = &window;
  window.Create(nullptr, &owner, 1, 30, 30);
  window.Show(1);
  wxFrame* frame = static_cast<wxFrame*>(window.GetWindow());

  frame->Close();  // the close box
  EXPECT_EQ(owner.toggles, 1);
  EXPECT_EQ(window.IsShown(), 0);
  EXPECT_EQ(window.GetWindow(), frame);  // hidden, not destroyed

  window.Show(1);
  struct Key {
    int code;
    int toggles;
  };
  // The second number is a running total that starts at 1 from the close box: the letter and
  // Return leave it, Escape makes it 2.
  for (const Key& k : {Key{'a', 1}, Key{WXK_RETURN, 1}, Key{WXK_ESCAPE, 2}}) {
    SCOPED_TRACE(k.code);
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = k.code;
    key.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(owner.toggles, k.toggles);
  }
  EXPECT_EQ(window.IsShown(), 0);

  // The window is hidden here, so the same request now shows it: it is a toggle, not a plain hide.
  window.OnClose(0);  // the owner's toggle, as the close box
  EXPECT_EQ(owner.toggles, 3);
  EXPECT_EQ(window.IsShown(), 1);
}
