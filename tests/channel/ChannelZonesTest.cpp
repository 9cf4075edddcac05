// The zone table: refused zones, list slots, list copies, the edit flow, the
// zone automix flag with its routing blocks, and the zone's list files.
#include "channel/ChannelZones.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channel/ChannelServices.h"
#include "common/QVPreferences.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "library/TQVListElement.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

// The service callbacks capture nothing, so they reach the running test's store and folder through
// these two globals. SetUp points them at the new fixture object for each test.
QVPreferences* g_store = nullptr;
std::string g_playlists;

class ChannelZones : public ::testing::Test {
 protected:
  void SetUp() override {
    g_store = &FStore;
    g_playlists = FFolder.Path();
    TChannelServices services;
    services.preferences = [] { return g_store; };
    services.playlistsFolder = [] { return wxString::FromUTF8(g_playlists); };
    SetChannelServices(&services);
  }
  void TearDown() override {
    // The zone table, the flow mode and the routing blocks outlive the fixture object, so each is
    // put back by hand. The services go last because the automix switch writes preferences, which
    // it gets through them.
    LHDeInitChannels();
    SetZoneAutoMix(0);
    SetZoneFlowMode(0, 0);
    ResetZoneRoutingBlocks();
    SetChannelServices(nullptr);
  }

  // A list in slot with rows of the given lengths in seconds.
  static CQVAbstractList* ListWith(int slot, const std::vector<int>& seconds) {
    // The slot must be free. AddZoneList does not replace a list, so for a used slot it would
    // return another number and this check would fail.
    EXPECT_EQ(AddZoneList("l", 0, 0, slot), slot);
    CQVAbstractList* list = GetZoneList(slot, 0);
    for (size_t i = 0; i < seconds.size(); ++i) {
      TQVListElement e;
      e.SetText(kColumnFileName, wxString::Format("/m/%zu.mp3", i));
      e.FLengthMs = seconds[i] * 1000;
      // Index -1 appends, so row i keeps the path /m/i.mp3 and the tests can compare rows by
      // position.
      list->InsertElement(e, -1, wxString());
    }
    return list;
  }

  // Returns -99 for a key that is not stored, so a missing key cannot pass for a stored 0 or 1.
  static int Pref(const char* name) {
    int value = -99;
    return g_store->GetInt(name, &value) ? value : -99;
  }

  hmtest::TempFolder FFolder;
  QVPreferences FStore{nullptr, nullptr};
};

TEST_F(ChannelZones, OnlyZoneZeroAndMinusOneAreServed) {
  // The number is one-based in the name and zero-based in the result: Channel1 gives 0 and
  // Channel5 gives 4. A lower-case name, a number above 5 and null all fall back to zone 0 instead
  // of reporting an error.
  EXPECT_EQ(ParseChannelName("Channel1"), 0);
  EXPECT_EQ(ParseChannelName("Channel5"), 4);
  EXPECT_EQ(ParseChannelName("channel2"), 0);
  EXPECT_EQ(ParseChannelName("Channel6"), 0);
  EXPECT_EQ(ParseChannelName(nullptr), 0);

  EXPECT_EQ(AddZoneList("x", 1, 0, 5), -1);
  // Zone -1 stands for zone 0: the list added through it is found there on the next line, while
  // the same slot asked for in zone 1 gives null.
  EXPECT_EQ(AddZoneList("x", -1, 0, 5), 5);
  EXPECT_NE(GetZoneList(5, 0), nullptr);
  EXPECT_EQ(GetZoneList(5, 1), nullptr);
  EXPECT_EQ(GetZoneList(1000, 0), nullptr);
  EXPECT_EQ(GetZoneList(-1, 0), nullptr);
  // A refused zone still gets an answer here, the automix slot, and not an error value.
  EXPECT_EQ(GetZoneShownList(1), kZoneAutomixSlot);
  SetZoneText("profile", 1, 0);
  EXPECT_EQ(GetZoneText(1, 0), "");
  SetZoneText("profile", -1, 0);
  // The last argument picks one of two texts. What is written with 7 is read back with 1, and the
  // text at 0 stays as it was.
  SetZoneText("other", 0, 7);
  EXPECT_EQ(GetZoneText(0, 0), "profile");
  EXPECT_EQ(GetZoneText(0, 1), "other");
  SetZoneFlowMode(2, 3);
  // The mode set for zone 3 is dropped: that zone reads 0, and zone 0 does not become locked by
  // it.
  EXPECT_EQ(GetZoneFlowMode(3), 0);
  EXPECT_EQ(IsZonePlaylistLocked(0), 0);
  EXPECT_EQ(DeleteZoneList(5, 1), 0);
  EXPECT_EQ(SetZoneListOverrides(60, 1, 6, 0), 0);
}

TEST_F(ChannelZones, NewListsTakeTheLowestFreeSlotAndNamesAreFoundAmongCustomSlots) {
  EXPECT_EQ(AddZoneList("a", 0, 0, -1), 0);  // reserved slots are free too
  EXPECT_EQ(AddZoneList("b", 0, 0, 0), 1);   // a used slot is not replaced
  EXPECT_EQ(AddZoneList("c", 0, 9, 7), 7);
  // The third argument of AddZoneList ends up as user tag 1 of the new list.
  EXPECT_EQ(GetZoneList(7, 0)->GetUserTag(1), 9);
  EXPECT_EQ(AddZoneList("c", 0, 0, 8), 8);
  EXPECT_EQ(GetZoneListCount(0), 4);
  // The second argument is the slot after which the search begins, and -1 starts at the front. Two
  // lists may share a name, so a caller finds the next one by passing the last result: 7 leads on
  // to 8.
  EXPECT_EQ(FindZoneListByName("c", -1, 0), 7);
  EXPECT_EQ(FindZoneListByName("c", 7, 0), 8);
  EXPECT_EQ(FindZoneListByName("a", -1, 0), -1);  // slot 0 is not a custom list
  EXPECT_EQ(FindZoneListByName("C", -1, 0), -1);
  EXPECT_EQ(DeleteZoneList(7, 0), 1);
  EXPECT_EQ(DeleteZoneList(7, 0), 0);
  EXPECT_EQ(GetZoneListCount(0), 3);
  // Fills each slot that is still empty, so that the request for any free slot below has nothing
  // left to take and returns -1.
  for (int slot = 0; slot < kZoneListSlots; ++slot)
    if (!GetZoneList(slot, 0)) AddZoneList("f", 0, 0, slot);
  EXPECT_EQ(AddZoneList("full", 0, 0, -1), -1);
}

TEST_F(ChannelZones, LimitedCopyStopsOnceTheTargetHoldsTheOverrideDuration) {
  // The total is compared with the limit before a row is added, not after. With a limit of 600 and
  // rows of 250 the totals are 250, 500 and 750, so the third row still goes in and the fourth
  // does not. A limit of 0 is met by the empty target at once.
  const struct {
    int limitSeconds;
    std::vector<int> lengths;
    int copied;
  } cases[] = {
      {0, {100, 200}, 0},
      {600, {300, 300, 300}, 2},        // reaches 600 exactly: stops
      {600, {250, 250, 250, 250}, 3},   // the last row carries it past 600
      {600, {100}, 1},
      {10000, {300, 300, 300}, 3},
  };
  for (const auto& c : cases) {
    CQVAbstractList* source = ListWith(10, c.lengths);
    // The 999-second row must be gone before copying starts. If it stayed, it would show up in the
    // count and also use up the limit of 600 by itself.
    CQVAbstractList* target = ListWith(11, {999});
    SetZoneListOverrides(c.limitSeconds, 0, 10, 0);
    EXPECT_EQ(LHCopyListToList(10, 11, 0, 1), 1);
    EXPECT_EQ(target->GetCount(), c.copied) << c.limitSeconds;
    for (int i = 0; i < target->GetCount(); ++i)
      EXPECT_EQ(target->GetElement(i)->GetPath(), source->GetElement(i)->GetPath());
    // Both slots are freed because ListWith needs them empty in the next round.
    DeleteZoneList(10, 0);
    DeleteZoneList(11, 0);
  }
}

TEST_F(ChannelZones, FullCopyTakesEveryRowAndTheOverridesAndMissingListsRefuse) {
  CQVAbstractList* source = ListWith(10, {1, 2, 3});
  CQVAbstractList* target = ListWith(11, {5});
  // The limit and the shuffle flag are set on the source only, so finding them on the target shows
  // that a full copy carries them over.
  SetZoneListOverrides(42, 1, 10, 0);
  EXPECT_EQ(LHCopyListToList(10, 11, 0, 0), 1);
  EXPECT_EQ(target->GetCount(), 3);
  EXPECT_EQ(target->FOverrideDuration, 42);
  EXPECT_EQ(target->FShuffleOnLoad, 1);
  EXPECT_EQ(source->GetCount(), 3);
  // In order: no target list, no source list, a refused zone and a slot past the end of the table.
  // Each returns 0.
  EXPECT_EQ(LHCopyListToList(10, 12, 0, 0), 0);
  EXPECT_EQ(LHCopyListToList(12, 11, 0, 1), 0);
  EXPECT_EQ(LHCopyListToList(10, 11, 1, 0), 0);
  EXPECT_EQ(LHCopyListToList(1000, 11, 0, 0), 0);
}

TEST_F(ChannelZones, FlowStartedWithModeOneEndsOnTheEighthTick) {
  SetZoneFlowMode(2, 0);
  EXPECT_EQ(IsZonePlaylistLocked(0), 1);
  // Going from 2 to 1 unlocks the playlist at once, but the mode itself stays 1 until the ticks
  // have run out.
  SetZoneFlowMode(1, 0);
  EXPECT_EQ(IsZonePlaylistLocked(0), 0);
  for (int i = 0; i < 7; ++i) ZoneFlowTick();
  EXPECT_EQ(GetZoneFlowMode(0), 1);
  // The eighth call comes while paused and is not counted, so the mode ends on the ninth call,
  // which is the eighth counted tick.
  SetZoneFlowPaused(1);
  ZoneFlowTick();
  EXPECT_EQ(GetZoneFlowMode(0), 1);
  SetZoneFlowPaused(0);
  ZoneFlowTick();
  EXPECT_EQ(GetZoneFlowMode(0), 0);
  // Mode 2 locks without counting: ticks do not end it.
  SetZoneFlowMode(2, 0);
  for (int i = 0; i < 20; ++i) ZoneFlowTick();
  EXPECT_EQ(GetZoneFlowMode(0), 2);
  EXPECT_EQ(IsZonePlaylistLocked(0), 1);
}

TEST_F(ChannelZones, ZoneAutomixAppliesTheManualBlockAndClearsAutoMixOn) {
  // Block 1 is in force while zone automix is on and block 0 while it is off. Entry 4 is the value
  // stored as RoutingInMicrophone.
  GetZoneRoutingBlock(1).FValues[4] = 7;  // manual: microphone route
  GetZoneRoutingBlock(0).FValues[4] = 3;  // automatic
  SetZoneAutoMix(1);
  EXPECT_EQ(IsZoneAutoMixOn(), 1);
  // The AutoMixOn preference is the reverse of the zone flag: 0 while zone automix is on, 1 once
  // it is off.
  EXPECT_EQ(Pref("AutoMixOn"), 0);
  EXPECT_EQ(Pref("RoutingInMicrophone"), 7);
  EXPECT_EQ(Pref("RoutingOutDeckA"), 1);
  SetZoneAutoMix(0);
  EXPECT_EQ(Pref("AutoMixOn"), 1);
  EXPECT_EQ(Pref("RoutingInMicrophone"), 3);
}

TEST_F(ChannelZones, CustomListsAndHistorySaveAndLoadInTheZoneFolder) {
  ListWith(4, {10, 20});
  ListWith(999, {30});
  ListWith(kZoneHistorySlot, {});
  TQVListElement played;
  played.SetText(kColumnFileName, "/m/played.mp3");
  AddToZoneHistory(played, 0);
  LHSaveAllCustomLists(0);
  // The folder name counts zones from one, so zone 0 saves to channelZone1. Each file carries its
  // slot number.
  const std::string folder = FFolder / "channelZone1";
  EXPECT_FALSE(hmtest::TempFolder::ReadFile(folder + "/list_4.lhl").empty());
  EXPECT_FALSE(hmtest::TempFolder::ReadFile(folder + "/list_999.lhl").empty());
  EXPECT_TRUE(hmtest::TempFolder::ReadFile(folder + "/list_5.lhl").empty());

  // Empties the table but leaves the files, so whatever is found after the load must have come
  // from disk.
  LHDeInitChannels();
  EXPECT_EQ(GetZoneListCount(0), 0);
  // An empty history list stands ready in its slot before the load, which then brings back the one
  // saved row.
  ListWith(kZoneHistorySlot, {});
  LHLoadAllCustomLists(0);
  // ASSERT is used because the checks below go through these pointers and would crash on null.
  ASSERT_NE(GetZoneList(4, 0), nullptr);
  ASSERT_NE(GetZoneList(999, 0), nullptr);
  EXPECT_EQ(GetZoneList(4, 0)->GetName(), "name");
  EXPECT_EQ(GetZoneList(4, 0)->GetCount(), 2);
  EXPECT_EQ(GetZoneList(999, 0)->GetCount(), 1);
  EXPECT_EQ(GetZoneList(5, 0), nullptr);
  const CQVAbstractList* history = GetZoneList(kZoneHistorySlot, 0);
  // Stops the test unless there is exactly one row, since the next check reads row 0. In its
  // pattern a question mark matches any one character, and the backslashes keep pairs of them from
  // forming trigraphs.
  ASSERT_EQ(history->GetCount(), 1);
  // The play time stamp: "YYYY-MM-DD  hh:mm:ss".
  EXPECT_TRUE(history->GetElement(0)->GetAuxText().Matches("20?\?-?\?-?\?  ?\?:?\?:?\?"))
      << history->GetElement(0)->GetAuxText();

  // Deleting a list also takes away its saved content, otherwise the next load would bring the
  // list back.
  EXPECT_EQ(DeleteZoneList(4, 0), 1);
  EXPECT_TRUE(hmtest::TempFolder::ReadFile(folder + "/list_4.lhl").empty());
}

// The edition's start gives the zone its four reserved lists; a list already
// in one of those slots stays.
TEST_F(ChannelZones, StartGivesTheZoneItsReservedLists) {
  ListWith(kZoneTemporarySlot, {5});
  LHInitChannels();
  // Four in all: the temporary list made above, which keeps its row, and three new ones.
  EXPECT_EQ(GetZoneListCount(0), 4);
  EXPECT_EQ(GetZoneList(kZoneLibrarySlot, 0)->GetName(), "database");
  EXPECT_EQ(GetZoneList(kZoneHistorySlot, 0)->GetName(), "history");
  EXPECT_EQ(GetZoneList(kZoneTemporarySlot, 0)->GetCount(), 1);
  EXPECT_EQ(GetZoneList(kZoneAutomixSlot, 0)->GetName(), "automix");
  EXPECT_EQ(GetZoneList(kZoneFirstCustomSlot, 0), nullptr);
}

// The scheduling service's edits of the zone view, on the rows "a" to "e".
class ZoneViewEdits : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    FFrame = new wxFrame(nullptr, wxID_ANY, "zone");
    // The view is a child of the frame, so destroying the frame in TearDown takes it along. That
    // is why g_view is only cleared there and not deleted.
    g_view = new CQVPlaylist(FFrame, 421, -1);
    TChannelServices services;
    services.findPlaylistView = [](const char* name) {
      return std::string(name) == "lh_playlist" ? g_view : nullptr;
    };
    SetChannelServices(&services);
    AddZoneList("automix", 0, 0, kZoneAutomixSlot);
    ShowZoneList(kZoneAutomixSlot, 0, 0);
  }
  void TearDown() override {
    LHDeInitChannels();
    SetZoneFlowMode(0, 0);
    SetChannelServices(nullptr);
    FFrame->Destroy();
    g_view = nullptr;
  }
  static void Fill() {
    CQVAbstractList* list = GetZoneList(kZoneAutomixSlot, 0);
    list->Clear();
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      TQVListElement e;
      e.SetText(kColumnFileName, wxString("/m/") + name);
      list->InsertElement(e, -1, wxString());
    }
  }
  static std::string Rows() {
    std::string rows;
    const CQVAbstractList* list = GetZoneList(kZoneAutomixSlot, 0);
    for (int i = 0; i < list->GetCount(); ++i) rows += list->GetElement(i)->GetPath().AfterLast('/').utf8_string();
    return rows;
  }

  static CQVPlaylist* g_view;
  wxFrame* FFrame = nullptr;
};

CQVPlaylist* ZoneViewEdits::g_view = nullptr;

TEST_F(ZoneViewEdits, RowsMoveAndGoAsTheServiceSays) {
  // Rows count from 0. MoveUp on row 3 by 2 takes d past c and then b, which gives adbce. A row
  // outside 0 to 4 or an unknown command changes nothing.
  const struct {
    const char* command;
    int row, count;
    const char* rows;
  } cases[] = {
      {"Delete", 1, 0, "acde"},      {"MoveUp", 3, 2, "adbce"},    {"MoveDown", 0, 1, "bacde"},
      {"MoveDown", 1, 1000000, "acdeb"},  // no more steps than rows
      {"MoveTop", 4, 0, "eabcd"},    {"MoveBottom", 0, 0, "bcdea"}, {"Delete", 5, 0, "abcde"},
      {"MoveUp", -1, 1, "abcde"},    {"Other", 2, 1, "abcde"},
  };
  for (const auto& c : cases) {
    Fill();
    EditZonePlaylist(c.command, c.row, c.count);
    EXPECT_EQ(Rows(), c.rows) << c.command << " " << c.row << " " << c.count;
  }
  Fill();
  EditZonePlaylist("Shuffle", 0, 0);
  // The shuffled order cannot be predicted, so the letters are sorted first: the check is that no
  // row was lost or doubled.
  std::string shuffled = Rows();
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, "abcde");
  // A view locked against editing keeps its rows.
  Fill();
  SetZoneFlowMode(2, 0);
  EditZonePlaylist("Delete", 0, 0);
  EXPECT_EQ(Rows(), "abcde");
}

}  // namespace
