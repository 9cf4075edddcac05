// Loops and beat jumps on a 120 BPM click track (a beat is 22,050 frames).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/ClickDeck.h"

namespace {

using decktest::ClickDeck;
using decktest::PlayFrames;

constexpr int kBeat = 22050;

std::unique_ptr<CSoundSource> Deck120(int seconds = 30) { return ClickDeck(seconds, 120.0f); }

}  // namespace

// Beat loops from the play position in 64ths of a beat: the length, the text,
// the same button again leaves the loop; a loop past the song end is refused.
TEST(DeckLoops, BeatLoopSizes) {
  const struct {
    int n;
    int length;
    const char* text;
  } cases[] = {
      {4, 1378, "1/16  #0"}, {16, 5512, "1/4  #0"}, {32, 11025, "1/2  #0"},
      {64, 22050, "1  #0"},  {128, 44100, "2  #0"}, {512, 176400, "8  #0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    auto deck = Deck120();
    ASSERT_GT(deck->GetBPM(), 0.0f);
    deck->JumpTo(88200.0);
    ASSERT_EQ(deck->LoopNormal64ths(c.n), 1);
    EXPECT_EQ(deck->IsLoopActive(), 1);
    EXPECT_EQ(deck->GetLoopStart(), 88200);
    EXPECT_EQ(deck->GetLoopLength(), c.length);
    EXPECT_EQ(deck->GetLoopEnd(), 88200 + c.length - 1);
    EXPECT_EQ(deck->GetLoopBeats64(), c.n);
    wxString text("x");
    EXPECT_EQ(deck->GetLoopText(text), 1);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(deck->FLoopChanged.exchange(0), 1);
    // The same length again switches the loop off and remembers it.
    EXPECT_EQ(deck->LoopNormal64ths(c.n), 1);
    EXPECT_EQ(deck->IsLoopActive(), 0);
    EXPECT_EQ(deck->GetLoopLength(), -1);
    EXPECT_EQ(deck->GetLastLoopLength(), c.length);
    EXPECT_EQ(deck->GetLoopText(text), 0);
    EXPECT_EQ(text, "-");
  }
  auto deck = Deck120(10);
  deck->JumpTo(9 * 44100.0);
  EXPECT_EQ(deck->LoopNormal64ths(256), 0);  // four beats from 9 s pass the 10 s end
  EXPECT_EQ(deck->IsLoopActive(), 0);
  EXPECT_EQ(deck->LoopNormal64ths(0), 0);
  // A deck that is loading refuses.
  deck->LoadSong(wxString("other.fake"), 0, nullptr, 0);
  EXPECT_EQ(deck->LoopNormal64ths(64), 0);
}

// Loop-in snaps to a beat mark within 3/4 beat; loop-out makes the power of
// two in sixteenth beats below the distance; loop-in/out with a loop halves it.
TEST(DeckLoops, LoopInOutSnapsAndHalves) {
  auto deck = Deck120();
  deck->JumpTo(2 * kBeat + 3000.0);
  EXPECT_EQ(deck->SnapToBeatMark(kBeat * 3 / 4), 2 * kBeat);
  EXPECT_EQ(deck->SnapToBeatMark(1000), 2 * kBeat + 3000);  // no mark that close
  ASSERT_EQ(deck->LoopInOut(), 1);
  EXPECT_EQ(deck->IsLoopInSet(), 1);
  EXPECT_EQ(deck->IsLoopActive(), 0);
  // Beat jumps wait while a loop-in is set.
  deck->SkipBeatForward();
  EXPECT_EQ(deck->GetPlayPosition(), 2 * kBeat + 3000.0);
  deck->JumpTo(2 * kBeat + 0.9 * kBeat);
  ASSERT_EQ(deck->LoopInOut(), 1);
  EXPECT_EQ(deck->IsLoopActive(), 1);
  EXPECT_EQ(deck->GetLoopStart(), 2 * kBeat);
  EXPECT_EQ(deck->GetLoopLength(), kBeat);
  // Paused with the position inside: the halved loop applies at once.
  deck->JumpTo(2 * kBeat + 100.0);
  ASSERT_EQ(deck->LoopInOut(), 1);
  EXPECT_EQ(deck->IsLoopEditPending(), 0);
  EXPECT_EQ(deck->GetLoopLength(), kBeat / 2);  // the end moves by -length / 2
  // A loop-out at once after the loop-in gives the shortest loop, 1/16 beat.
  deck->ExitLoop(1);
  deck->JumpTo(4 * kBeat);
  ASSERT_EQ(deck->LoopInOut(), 1);
  ASSERT_EQ(deck->LoopInOut(), 1);
  EXPECT_EQ(deck->GetLoopLength(), kBeat / 16);
}

// Halving and doubling: a playing deck adopts an edit at the next whole beat
// of passes; loops never get shorter than 4/64 beat.
TEST(DeckLoops, HalvingAndDoubling) {
  const struct {
    int n;
    int delta;       // in loop lengths: -1 halves, +1 doubles
    int accepted;
    int newLength;
  } cases[] = {
      {64, -1, 1, 11025}, {64, 1, 1, 44100}, {16, -1, 1, 2756}, {8, -1, 1, 1378}, {4, -1, 0, 1378},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    auto deck = Deck120();
    deck->JumpTo(88200.0);
    ASSERT_EQ(deck->LoopNormal64ths(c.n), 1);
    const int length = deck->GetLoopLength();
    deck->PlayPause(1);
    PlayFrames(*deck, 700);  // inside the loop, off any pass boundary
    const int delta = c.delta < 0 ? -length / 2 : length;
    ASSERT_EQ(deck->ResizeLoop(delta), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(deck->IsLoopEditPending(), 1);
    EXPECT_EQ(deck->ResizeLoop(delta), 0);  // one edit at a time
    PlayFrames(*deck, 2 * length + 700, 1);
    EXPECT_EQ(deck->IsLoopEditPending(), 0);
    EXPECT_EQ(deck->GetLoopLength(), c.newLength);
    EXPECT_EQ(deck->GetLoopStart(), 88200);
  }
}

// A loop shifted by its length is taken when the position leaves the old
// one, so play runs on into the next loop; shifts outside the song are refused.
TEST(DeckLoops, ShiftByLength) {
  auto deck = Deck120();
  deck->JumpTo(88200.0);
  ASSERT_EQ(deck->LoopNormal64ths(64), 1);
  EXPECT_EQ(deck->ShiftLoop(-88201), 0);
  EXPECT_EQ(deck->ShiftLoop(30 * 44100), 0);
  deck->PlayPause(1);
  PlayFrames(*deck, 2000);
  ASSERT_EQ(deck->ShiftLoop(kBeat), 1);
  EXPECT_EQ(deck->ShiftLoop(kBeat), 0);  // pending
  PlayFrames(*deck, kBeat - 2000 + 10, 1);
  EXPECT_EQ(deck->IsLoopEditPending(), 0);
  EXPECT_EQ(deck->GetLoopStart(), 88200 + kBeat);
  EXPECT_EQ(deck->GetLoopEnd(), 88200 + 2 * kBeat - 1);
  EXPECT_NEAR(deck->GetPlayPosition(), 88200 + kBeat + 10, 2.0);
  // Paused with the position inside the moved loop: at once; backwards too.
  deck->PlayPause(0);
  deck->JumpTo(88200.0 + 100);
  ASSERT_EQ(deck->ShiftLoop(-kBeat), 1);
  EXPECT_EQ(deck->IsLoopEditPending(), 0);
  EXPECT_EQ(deck->GetLoopStart(), 88200);
}

// A loop under a beat is left only at a whole beat of passes: a 1/4-beat
// loop asked to leave after 5 passes goes at 8; after 4 at once. Reloop.
TEST(DeckLoops, ExitWaitsForAWholeBeatAndReloop) {
  for (int asked : {5, 4}) {
    SCOPED_TRACE(asked);
    auto deck = Deck120();
    deck->JumpTo(88200.0);
    ASSERT_EQ(deck->LoopNormal64ths(16), 1);
    const int length = deck->GetLoopLength();
    deck->PlayPause(1);
    PlayFrames(*deck, asked * length + 100, 1);
    ASSERT_EQ(deck->GetLoopPassCount(), asked);
    EXPECT_EQ(deck->ExitLoop(0), 1);  // passes / 4
    if (asked == 4) {
      EXPECT_EQ(deck->IsLoopActive(), 0);
    } else {
      EXPECT_EQ(deck->IsLoopActive(), 1);
      EXPECT_EQ(deck->IsLoopExitPending(), 1);
      PlayFrames(*deck, 2 * length, 1);
      EXPECT_EQ(deck->IsLoopActive(), 1);  // 7 passes
      PlayFrames(*deck, length, 1);
      EXPECT_EQ(deck->IsLoopActive(), 0);  // left at the 8th
      EXPECT_EQ(deck->IsLoopExitPending(), 0);
    }
    // The position leaves the loop and plays on.
    PlayFrames(*deck, 2 * length, 1);
    EXPECT_GT(deck->GetPlayPosition(), 88200.0 + length);
    deck->Reloop();
    EXPECT_EQ(deck->IsLoopActive(), 1);
    EXPECT_EQ(deck->GetLoopStart(), 88200);
    EXPECT_EQ(deck->GetLoopLength(), length);
    EXPECT_EQ(deck->GetLoopPassCount(), 0);
  }
}

// LoopInstant64ths makes a loop up to the position (from frame 0 near the
// song start); a remembered loop under 44 frames is not restored.
TEST(DeckLoops, InstantLoopsAndShortReloop) {
  const struct {
    double position;
    int n;
    int start;
    int end;
  } cases[] = {{kBeat / 2.0 + 0.5, 64, 0, kBeat / 2}, {3.0 * kBeat + 0.5, 64, 2 * kBeat, 3 * kBeat}, {30.5, 64, 0, 30}};
  for (const auto& c : cases) {
    auto deck = Deck120();
    deck->JumpTo(c.position);
    ASSERT_EQ(deck->LoopInstant64ths(c.n), 1);
    EXPECT_EQ(deck->GetLoopStart(), c.start);
    EXPECT_EQ(deck->GetLoopEnd(), c.end);
    deck->ExitLoop(1);
    deck->Reloop();
    EXPECT_EQ(deck->IsLoopActive(), c.end - c.start + 1 >= 44 ? 1 : 0);
  }
}

// Saved loops: an empty slot stores the active loop, a full one plays it.
TEST(DeckLoops, SavedLoopSlots) {
  auto deck = Deck120();
  EXPECT_EQ(deck->IsLoopSlotEmpty(2), 1);
  deck->UseLoopSlot(2);  // empty and no loop: nothing
  EXPECT_EQ(deck->IsLoopActive(), 0);
  deck->JumpTo(88200.0);
  deck->LoopNormal64ths(128);
  deck->UseLoopSlot(2);
  EXPECT_EQ(deck->IsLoopSlotEmpty(2), 0);
  int in = 0, out = 0;
  deck->GetLoopSlot(2, &in, &out);
  EXPECT_EQ(in, 88200);
  EXPECT_EQ(out, 88200 + 2 * kBeat - 1);
  deck->ExitLoop(1);
  deck->JumpTo(0.0);
  deck->UseLoopSlot(2);
  EXPECT_EQ(deck->IsLoopActive(), 1);
  EXPECT_EQ(deck->GetLoopStart(), 88200);
  EXPECT_EQ(deck->IsPlaying(), 1);
  EXPECT_EQ(deck->ClearLoopSlot(2), 2);
  EXPECT_EQ(deck->IsLoopSlotEmpty(2), 1);
  EXPECT_EQ(deck->IsLoopSlotEmpty(5), 1);
  EXPECT_EQ(deck->ClearLoopSlot(7), 7);
  deck->UseLoopSlot(5);
}

// Beat and bar jumps: across the song start and end, inside a loop, in
// reverse play.
TEST(DeckLoops, BeatAndBarJumps) {
  enum Op { BeatBack, BeatForward, BarBack, BarForward };
  const struct {
    double position;
    int loopBeats;  // 64ths, 0 without a loop
    int reverse;
    Op op;
    double expected;
  } cases[] = {
      {2.5 * kBeat, 0, 0, BarBack, 0.5 * kBeat},          // two beats, then refused
      {0.5 * kBeat, 0, 0, BeatBack, 0.5 * kBeat},         // before the start: refused
      {3.0 * kBeat, 0, 0, BeatForward, 4.0 * kBeat},
      {10 * 44100.0 - 0.5 * kBeat, 0, 0, BeatForward, 10 * 44100.0 - 0.5 * kBeat},  // past the end
      {10 * 44100.0 - 2.5 * kBeat, 0, 0, BarForward, 10 * 44100.0 - 0.5 * kBeat},
      {3.0 * kBeat, 0, 1, BeatBack, 4.0 * kBeat},         // reverse: back is towards the end
      {3.0 * kBeat, 0, 1, BeatForward, 2.0 * kBeat},
      // Loop of two beats from 4 beats: wraps inside.
      {4.5 * kBeat, 128, 0, BeatBack, 6.0 * kBeat - 1 - 0.5 * kBeat},
      {5.5 * kBeat, 128, 0, BeatForward, 4.5 * kBeat + 1},
      {4.5 * kBeat, 128, 0, BeatForward, 5.5 * kBeat},
      {4.5 * kBeat, 64, 0, BeatForward, 4.5 * kBeat},    // a beat does not fit in the loop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " op " << c.op);
    auto deck = Deck120(10);
    if (c.loopBeats) {
      deck->JumpTo(4.0 * kBeat + 0.5);
      ASSERT_EQ(deck->LoopNormal64ths(c.loopBeats), 1);
    }
    if (c.reverse) deck->SetReverse(-1);
    deck->JumpTo(c.position);
    switch (c.op) {
      case BeatBack: deck->SkipBeatBack(); break;
      case BeatForward: deck->SkipBeatForward(); break;
      case BarBack: deck->SkipBarBack(); break;
      case BarForward: deck->SkipBarForward(); break;
    }
    EXPECT_DOUBLE_EQ(deck->GetPlayPosition(), c.expected);
  }
}
