// Proves the toolkit fixture: a real frame with a control, under Xvfb in CI.
#include <wx/button.h>
#include <wx/frame.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "support/WxTestApp.h"

using hmtest::WxAppTest;

TEST_F(WxAppTest, FrameWithButtonIsCreatedShownAndDestroyed) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "fixture", wxDefaultPosition, wxSize(320, 200));
  auto* button = new wxButton(frame, wxID_ANY, "Play");
  frame->Show();
  ProcessEvents();
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(button->GetLabel(), "Play");
  EXPECT_GT(frame->GetClientSize().GetWidth(), 0);
  frame->Destroy();
  ProcessEvents();
}

TEST_F(WxAppTest, NumbersStayLocaleFreeAfterToolkitStart) {
  // The toolkit takes the locale from the environment; the fixture pins
  // LC_NUMERIC the way the application does.
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(numeric, nullptr);
  EXPECT_STREQ(numeric, "C");
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", 1.5);
  EXPECT_EQ(std::string(text), "1.5000");
}
