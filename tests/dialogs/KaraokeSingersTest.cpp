// The karaoke singers list: its queue, the deck it loads, the texts it puts
// on the video output, and those texts read back from the output.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include "video/OffscreenGLContext.h"
#include "video/OutputFrameReadBack.h"

#include <cmath>
#include <vector>

#include "dialogs/KaraokeSingersListFrame.h"
#include "dialogs/OverlayTextCanvas.h"
#include "support/AnsweringDialogGateway.h"
#include "support/WxTestApp.h"
#include "video/QVTexture.h"

namespace {

// All three texts go through FromUTF8, so the accented names in the table below arrive as
// characters and don't depend on the locale of the machine.
TKaraokeSinger Singer(const char* name, const char* artist = "Artist", const char* title = "Title") {
  return {wxString::FromUTF8(name), "/songs/x.zip", wxString::FromUTF8(artist), wxString::FromUTF8(title)};
}

TEST(KaraokeSingers, DeckChoiceAndSingerLines) {
  // Deck 0 is the answer unless it is busy while deck 1 is free: 1,0 gives deck 1, but 1,1 falls
  // back to 0.
  const struct {
    int busyA, busyB, deck;
  } decks[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}, {0, 1, 0}};
  for (const auto& d : decks) EXPECT_EQ(ChooseKaraokeDeck(d.busyA, d.busyB), d.deck) << d.busyA << d.busyB;

  // Long texts are cut by characters, not bytes. The 30-letter name keeps 24 letters and gets
  // three dots; the 19-character artist keeps 15, the blank before the dots included, although
  // those 15 take 21 bytes in UTF-8.
  const struct {
    TKaraokeSinger singer;
    const char* line;
  } lines[] = {
      {Singer("Ann", "Abba", "Waterloo"), "1. Ann: Abba - Waterloo"},
      {Singer("abcdefghijklmnopqrstuvwxyz1234"), "1. abcdefghijklmnopqrstuvwx...: Artist - Title"},
      {Singer("Zoë", "Ünïcödé Ärtïst Nämé", "T"), "1. Zoë: Ünïcödé Ärtïst ... - T"},
  };
  for (const auto& l : lines) EXPECT_EQ(KaraokeSingerLine(0, l.singer).utf8_string(), l.line);
}

TEST(KaraokeSingers, QueueMovesAndRemovals) {
  QVKaraokeSingersQueue queue;
  for (const char* name : {"a", "b", "c"}) queue.Append(Singer(name));
  // The first row can't go up, the last can't go down and there is no row -1. Each call returns 0
  // and must leave the order a b c, which the moves below start from.
  EXPECT_EQ(queue.MoveUp(0), 0);
  EXPECT_EQ(queue.MoveDown(2), 0);
  EXPECT_EQ(queue.Remove(-1), 0);
  // Row 2 changes places with row 1, so a b c becomes a c b before the next move.
  EXPECT_EQ(queue.MoveUp(2), 1);
  EXPECT_EQ(queue.MoveDown(0), 1);
  // a c b -> c a b
  EXPECT_EQ(queue.At(0).singer, "c");
  EXPECT_EQ(queue.At(1).singer, "a");
  // Row 1 is a by now, so c and b remain.
  EXPECT_EQ(queue.Remove(1), 1);
  EXPECT_EQ(queue.GetCount(), 2);
}

class KaraokeFrameTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    SetOverlayTextRenderer(&RenderOverlayTextOnCanvas);
    TKaraokeSingersServices services;
    services.isDeckBusy = [](int deck) { return s_busy[deck]; };
    services.loadIntoDeck = [](const TKaraokeSinger&, int deck) {
      s_loadedDeck = deck;
      return s_accept;
    };
    SetKaraokeSingersServices(&services);
    // These values are static and outlive the fixture object. Without the reset, a busy deck set
    // by one test would still be busy in the next.
    s_busy[0] = s_busy[1] = 0;
    s_accept = 1;
    s_loadedDeck = -1;
    FFrame = new QVKaraokeSingersListFrame(nullptr, wxID_ANY, "Singers list", wxDefaultPosition,
                                           wxDefaultSize, wxCAPTION);
  }
  void TearDown() override {
    // With true the close can't be vetoed. The frame goes first, while the services and the
    // toolkit it was built on are still there.
    FFrame->Close(true);
    FreeVideoTextItems();
    DeleteHandedOverTextures();
    SetKaraokeSingersServices(nullptr);
    WxAppTest::TearDown();
  }
  void Add(const char* name) {
    // The scripted answer must be in place before AddSinger runs. It repeats the singer's own
    // name, so the prompt doesn't change it.
    FAnswers.FTextAnswer = name;
    FFrame->AddSinger(Singer(name));
  }
  int CurrentItemCount() {
    OverlayItemArray* items = SwapVideoTextItems();
    // A missing array gives -1, so a check for 0 passes only when an empty array was really handed
    // over.
    return items ? static_cast<int>(items->size()) : -1;
  }

  // Static, so that the service lambdas in SetUp can reach them without capturing the fixture.
  static inline int s_busy[2] = {0, 0};
  static inline int s_accept = 1;
  static inline int s_loadedDeck = -1;
  hmtest::AnsweringDialogGateway FAnswers;
  QVKaraokeSingersListFrame* FFrame = nullptr;
};

TEST_F(KaraokeFrameTest, TheQueueDrivesTheListAndTheVideoText) {
  EXPECT_EQ(CurrentItemCount(), 0) << "an empty queue hands over no items";
  Add("");
  EXPECT_EQ(FFrame->GetQueue().GetCount(), 0) << "an empty name adds nothing";
  for (const char* name : {"Ann", "Bob", "Cid", "Dot"}) Add(name);
  EXPECT_EQ(FFrame->GetListView()->GetItemCount(), 4);
  EXPECT_EQ(CurrentItemCount(), 4) << "the heading and the first three";
  // Rows count from 0 and column 1 holds the name: the fourth singer is in the list although the
  // video text stops at the third.
  EXPECT_EQ(FFrame->GetListView()->GetItemText(3, 1), "Dot");

  // Move Up keeps the moved row selected.
  FFrame->GetListView()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  // Row 2 is Cid, so the order becomes Ann, Cid, Bob, Dot and the selection goes from row 2 to row
  // 1.
  FFrame->RunButton(QVKaraokeSingersListFrame::kIdMoveUp);
  EXPECT_EQ(FFrame->GetQueue().At(1).singer, "Cid");
  EXPECT_EQ(FFrame->GetSelectedRow(), 1);

  // Deck A busy, B free: B; a refused load keeps the singer queued.
  s_busy[0] = 1;
  s_accept = 0;
  FFrame->RunButton(QVKaraokeSingersListFrame::kIdLoadNext);
  // The fake loader notes the deck even when it refuses, so the choice of deck is checked apart
  // from the removal.
  EXPECT_EQ(s_loadedDeck, 1);
  EXPECT_EQ(FFrame->GetQueue().GetCount(), 4);
  s_accept = 1;
  FFrame->RunButton(QVKaraokeSingersListFrame::kIdLoadNext);
  EXPECT_EQ(FFrame->GetQueue().GetCount(), 3);
  EXPECT_EQ(FFrame->GetQueue().At(0).singer, "Cid");

  FAnswers.FConfirmAnswer = 0;
  FFrame->RunButton(QVKaraokeSingersListFrame::kIdClear);
  EXPECT_EQ(FFrame->GetQueue().GetCount(), 3) << "Clear answered with Cancel";
  FAnswers.FConfirmAnswer = 1;
  FFrame->RunButton(QVKaraokeSingersListFrame::kIdClear);
  EXPECT_EQ(FFrame->GetQueue().GetCount(), 0);
  EXPECT_EQ(CurrentItemCount(), 0);
}

TEST_F(KaraokeFrameTest, NextSingerIsReadBackFromTheOutput) {
  constexpr int kW = 320, kH = 180;
  hmtest::OffscreenGLContext context;
  // The skip comes before the first use of OpenGL; TearDown still runs after it.
  if (!context.Ready()) GTEST_SKIP() << "no OpenGL on this display";
  SetTextureRenderingEngine(kTextureEngineOpenGL, nullptr);
  Add("Ann");
  hmtest::OutputFrameReadBack readBack(kW, kH);
  const std::vector<uint8_t> pixels = readBack.Draw([] { DrawVideoTextItems(0, kW, kH, 1.0 / 60.0); });
  // Rows by height from the bottom: the heading (light blue) around 0.8, the
  // first singer (white) around 0.6, nothing at the bottom.
  auto band = [&](double from, double to, bool blue) {
    int lit = 0;
    // The upper row is excluded. At a height of 180, 0.73 to 0.87 means rows 131 to 155.
    for (int y = static_cast<int>(from * kH); y < static_cast<int>(to * kH); ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * kW + x) * 4];
        // A pixel is lit when its blue is above 80. It counts as light blue if blue exceeds red by
        // more than 20, as white if they differ by less than 20; a difference of exactly 20 counts
        // as neither, so none is counted twice.
        if (p[2] > 80 && (blue ? p[2] > p[0] + 20 : std::abs(p[2] - p[0]) < 20)) ++lit;
      }
    return lit;
  };
  EXPECT_GT(band(0.73, 0.87, true), 20) << "the heading";
  EXPECT_GT(band(0.56, 0.64, false), 20) << "the first singer";
  // Neither count can be negative, so a sum of 0 means that both are 0.
  EXPECT_EQ(band(0.0, 0.3, false) + band(0.0, 0.3, true), 0);
}

}  // namespace
