/*
 * Drives the scheduler client from request to result. A loopback peer answers with prepared XML,
 * the code under test parses it and resolves clip names against the media folder, and a sink of
 * fake callbacks records the outcome in file-level lists by slot. A peer has to exist before
 * UseService is called, because its port goes into the cores values. Zones, sink, services and
 * cores values are process-wide: the fixture resets most of them, and a test that installs
 * services takes them out itself.
 */
#include "channel/SchedulerRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "channel/ChannelCoresValues.h"
#include "channel/ChannelServices.h"
#include "channel/ChannelZones.h"
#include "channel/CoresFile.h"
#include "channel/EditionSettings.h"
#include "common/SongDatabase.h"
#include "support/LogCapture.h"
#include "support/LoopbackPeer.h"
#include "support/TempFolder.h"

namespace {

// The zone's lists as the sink sees them: file names per slot.
std::map<int, std::vector<std::string>> g_lists;
std::vector<std::string> g_profileItems;
// The genres of each clip the sink was given, in order.
std::vector<std::vector<int>> g_genresGiven;

// The callbacks hold no state of their own and write to the lists above, so a test can extend its
// copy of the sink with further callbacks and still compare the same lists.
TSchedulerListSink FakeSink() {
  TSchedulerListSink s;
  // Zone 0 is the one zone with lists; tests pass zone 1 where they need a zone that does not
  // exist.
  s.hasZoneLists = [](int zone) { return zone == 0 ? 1 : 0; };
  s.clearList = [](int, int slot) { g_lists[slot].clear(); };
  s.insertClip = [](int, int slot, int index, const TLHMediaClip& clip, int newFlag) {
    auto& list = g_lists[slot];
    // The flag becomes part of the row, so one list comparison checks file and flag together. It
    // also means that listHasPath, which compares whole rows, does not find a row marked new by
    // its plain path.
    const std::string row = clip.fileName + (newFlag ? " new" : "");
    // A negative index appends; any other must lie within the list, and 0 puts the clip first.
    list.insert(index < 0 ? list.end() : list.begin() + index, row);
    // Recorded at insertion, so a clip that is filtered out earlier leaves no entry here.
    g_genresGiven.push_back({clip.genre[0], clip.genre[1], clip.genre[2]});
  };
  s.listHasPath = [](int, int slot, const char* path) {
    for (const std::string& row : g_lists[slot])
      if (row == path) return 1;
    return 0;
  };
  // Judged by the last four characters, case included. The size test keeps the subtraction from
  // wrapping on short names, and a bare ".mp3" does not count as a file.
  s.isPlayableFile = [](const char* path) {
    const std::string p = path;
    return p.size() > 4 && (p.substr(p.size() - 4) == ".mp3" || p.substr(p.size() - 4) == ".m3e")
               ? 1
               : 0;
  };
  s.beginProfiles = [](int) { return 1; };
  s.addProfileItem = [](int, const TLHProfile& p) {
    // The prefix makes the isProfile flag visible in the text that the tests compare.
    g_profileItems.push_back((p.isProfile ? "Profile " : "Playlist ") + p.name);
  };
  return s;
}

// The length is computed from the body, so header and body agree whatever document a test passes
// in.
std::string Reply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The clips are real files because names are resolved on disk. FMedia is a member, so the folder
// exists before SetUp and outlasts TearDown, and as each test gets a new fixture object, files
// added by one test are not seen by the next.
class SchedulerRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lists.clear();
    g_profileItems.clear();
    g_genresGiven.clear();
    ResetSchedulerZones();
    const TSchedulerListSink sink = FakeSink();
    SetSchedulerListSink(&sink);
    // The stand-in service answers on a machine as busy as it may be.
    SetSchedulerTimeLimits(10000, 60000);
    // The clips the documents name lie in the media folder, whose mp3 and
    // mpeg folders are the zone's clip folders.
    for (const char* name : {"mp3/song.m3e", "mpeg/a.mp3", "mpeg/b.mp3", "mpeg/n.mp3", "mpeg/x.mp3",
                             "mpeg/y.mp3", "mpeg/z.mp3"})
      hmtest::TempFolder::WriteFile(FMedia / name, "x");
    // The folders arrive as they would from the service, as attributes of a playlist document.
    // They are separate so that a test can tell which one a clip was taken from.
    ASSERT_EQ(ApplyLHPlaylistPaths("<MEDIA-CLIP-PLAYLIST MP3-CLIPS-PATH=\"" + FMedia / "mp3/" +
                                       "\" MPEG-CLIPS-PATH=\"" + FMedia / "mpeg/" + "\"/>",
                                   0),
              1);
    TChannelCoresValues values;
    // Clips are taken only from below a media root, so without this line the documents of the
    // tests would yield empty lists.
    values.mediaRoots = {FMedia.Path()};
    SetChannelCoresValues(values);
  }
  void TearDown() override {
    SetSchedulerTimeLimits(0, 0);
    SetSchedulerListSink(nullptr);
    SetChannelCoresValues(TChannelCoresValues());
    ResetSchedulerZones();
  }
  // The stand-in scheduler serves zone 0 on its own port.
  void UseService(const hmtest::LoopbackPeer& peer) {
    TChannelCoresValues values;
    // This set of values starts from the defaults, so the media root from SetUp has to be named
    // again.
    values.mediaRoots = {FMedia.Path()};
    values.schedulerHost = "127.0.0.1";
    values.schedulerBasePort = peer.Port();
    // Documents and mailslot messages use separate port settings; both lead to the same peer here,
    // so either kind of request can be served.
    values.mailslotPort = peer.Port();
    SetChannelCoresValues(values);
  }
  std::string Mp3(const std::string& name) const { return FMedia / ("mp3/" + name); }
  std::string Mpeg(const std::string& name) const { return FMedia / ("mpeg/" + name); }

  hmtest::TempFolder FMedia;
};

// Three clips with different fates: song.m3e is marked new, clip.mpg is of a kind the sink calls
// unplayable, and b.mp3 is plain. Two rows are therefore expected from it.
constexpr char kLibrary[] =
    "<MEDIA-CLIP-PLAYLIST WATERSHED=\"22:30\">"
    "<MEDIA-CLIP NEW=\"yes\"><PLAY><PLAY-CLIP FILE-NAME=\"song.m3e\" START=\"1000\" "
    "FINISH=\"2000\"/></PLAY><INFO ARTIST=\"A\" NAME=\"T\" COLOR=\"65280\" GENRE1=\"17\"/>"
    "</MEDIA-CLIP>"
    "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"clip.mpg\"/></PLAY></MEDIA-CLIP>"
    "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"b.mp3\"/></PLAY></MEDIA-CLIP>"
    "</MEDIA-CLIP-PLAYLIST>";

TEST_F(SchedulerRequestsTest, StandInServiceFillsLibraryAutomixAndProfiles) {
  {
    // Header lines before the body, a grave accent in a text.
    hmtest::LoopbackPeer service(Reply(std::string("\r\n") + kLibrary));
    UseService(service);
    ApplyLHMediaList(FetchSchedulerDocument(0, "/mediaclips.xml", 1 << 20), 1, 0, 0, 0);
    const std::string request = service.Request();
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix check.
    EXPECT_EQ(request.rfind("POST /mediaclips.xml HTTP/1.1", 0), 0u) << request;
    EXPECT_NE(request.find("\r\n\r\nlumhar"), std::string::npos);
  }
  // The extension picks the folder: song.m3e comes from the mp3 folder, b.mp3 from the mpeg
  // folder.
  const std::vector<std::string> library = {Mp3("song.m3e") + " new", Mpeg("b.mp3")};
  EXPECT_EQ(g_lists[kLHLibrarySlot], library);
  // 22:30 is 22 times 3600 plus 30 times 60 seconds.
  EXPECT_EQ(GetZoneWatershed(0), 81000);
  EXPECT_EQ(IsZoneWatershedPassed(0, 10 * 3600), 0);
  EXPECT_EQ(IsZoneWatershedPassed(0, 23 * 3600), 1);
  // The time after the watershed runs on past midnight: 03:00 still counts as passed, although its
  // number of seconds is far below 81000, while 10:00 does not.
  EXPECT_EQ(IsZoneWatershedPassed(0, 3 * 3600), 1);

  const std::string trackList =
      "<MEDIA-CLIP-PLAYLIST>"
      "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"x.mp3\"/></PLAY></MEDIA-CLIP>"
      "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"x.mp3\"/></PLAY></MEDIA-CLIP>"
      "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"y.mp3\"/></PLAY>"
      "<INFO allow-duplicates-in-playlist=\"yes\"/></MEDIA-CLIP>"
      "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"y.mp3\"/></PLAY>"
      "<INFO allow-duplicates-in-playlist=\"yes\"/></MEDIA-CLIP>"
      "</MEDIA-CLIP-PLAYLIST>";
  {
    hmtest::LoopbackPeer service(Reply(trackList));
    UseService(service);
    readOutTrackList(0, 1, 0);
  }
  // Four clips become three. The second x.mp3 is dropped as a duplicate, while the y.mp3 pair
  // stays because its clips carry the attribute that allows it.
  EXPECT_EQ(g_lists[kLHAutoMixSlot], (std::vector<std::string>{Mpeg("x.mp3"), Mpeg("y.mp3"), Mpeg("y.mp3")}));
  {
    // The duplicate check looks at the automix list only.
    g_lists[kLHAutoMixSlot].clear();
    hmtest::LoopbackPeer service(Reply(trackList));
    UseService(service);
    // Now the clips go to the temporary slot. The automix list was emptied, so no row is found
    // there and both x.mp3 are kept, which makes four.
    readOutTrackList(1, 0, 0);
  }
  EXPECT_EQ(g_lists[kLHTempSlot].size(), 4u);

  const std::string profiles =
      "<MEDIA-CLIP-PLAYLIST>"
      "<MEDIA-CLIP UID=\"p1\" PROFILE=\"yes\"><INFO NAME=\"Morning\" StartTime=\"930\" "
      "FinishTime=\"130\" DayOfWeek=\"1\" MaximumOverrideDuration=\"0\" "
      "INDATE=\"20240102\"/></MEDIA-CLIP>"
      "<MEDIA-CLIP UID=\"p2\"><INFO NAME=\"Evening\" DayOfWeek=\"2\" "
      "MaximumOverrideDuration=\"130\"/></MEDIA-CLIP>"
      "</MEDIA-CLIP-PLAYLIST>";
  TChannelServices services;
  // Profiles are applied only while there is a main window, so one is reported here.
  services.hasMainWindow = [] { return 1; };
  SetChannelServices(&services);
  // Plants an override of 600 seconds; the -1 expected after reading shows that it was cleared and
  // not merely never set.
  SetZoneProfileOverride(0, 600, 1);
  {
    hmtest::LoopbackPeer service(Reply(profiles));
    UseService(service);
    readOutProfiles(0);
  }
  // The services stay installed until replaced, and a main window left behind would upset tests
  // that count on having none.
  SetChannelServices(nullptr);
  // Read: none is in force yet, and the zone is named after the first.
  EXPECT_EQ(GetZoneProfileOverride(0, 1), -1);
  EXPECT_EQ(GetZoneText(0, 1), "Morning");
  SetZoneText(wxString(), 0, 1);
  ASSERT_EQ(GetZoneProfileCount(0), 2);
  const TLHProfile* morning = GetZoneProfile(0, 0);
  // Times are clock numbers, hours times 100 plus minutes: 930 is 9:30, or 34200 seconds, and 130
  // is 1:30, or 5400.
  EXPECT_EQ(morning->startSeconds, 34200);
  EXPECT_EQ(morning->finishSeconds, 5400);
  // Days move back by one and wrap around: 1 in the document becomes 7, and 2 becomes 1.
  EXPECT_EQ(morning->dayOfWeek, 7);
  // A duration of 0 does not mean no override: it becomes one hour. Other values are clock
  // numbers, so 130 gives 5400 seconds below.
  EXPECT_EQ(morning->maximumOverrideSeconds, 3600);
  EXPECT_EQ(GetZoneProfile(0, 1)->dayOfWeek, 1);
  EXPECT_EQ(GetZoneProfile(0, 1)->maximumOverrideSeconds, 5400);
  EXPECT_EQ(g_profileItems, (std::vector<std::string>{"Profile Morning", "Playlist Evening"}));
  // Read once only: a second request is refused without asking the service.
  hmtest::LogCapture log;
  // The peer has gone out of scope by now; the log line shows that the refusal came from the
  // earlier reading and not from a failed connection.
  readOutProfiles(0);
  EXPECT_TRUE(log.Contains("already read for channelZone = 0"));
}

TEST_F(SchedulerRequestsTest, AppliedProfileSetsTheOverridesAndTheZonesText) {
  // Three profiles: ending 02:00 past midnight, ending 18:00, ending 12:00.
  const std::string profiles =
      "<MEDIA-CLIP-PLAYLIST>"
      "<MEDIA-CLIP UID=\"n\"><INFO NAME=\"Night\" StartTime=\"2200\" FinishTime=\"200\" "
      "MaximumOverrideDuration=\"100\"/></MEDIA-CLIP>"
      "<MEDIA-CLIP UID=\"e\"><INFO NAME=\"Evening\" StartTime=\"1400\" FinishTime=\"1800\" "
      "MaximumOverrideDuration=\"30\"/></MEDIA-CLIP>"
      "<MEDIA-CLIP UID=\"m\"><INFO NAME=\"Morning\" StartTime=\"800\" FinishTime=\"1200\"/>"
      "</MEDIA-CLIP></MEDIA-CLIP-PLAYLIST>";
  ASSERT_EQ(ApplyLHProfiles(profiles, 0), 1);
  ASSERT_EQ(GetZoneProfileCount(0), 3);
  // Night finishes at 2:00 but starts at 22:00, so its end belongs to the next day and sorts after
  // Evening's 18:00. An index beyond the three profiles, such as 7, compares as equal.
  const struct {
    int a, b, order;
  } orders[] = {{2, 1, -1}, {1, 2, 1}, {0, 1, 1}, {1, 0, -1}, {2, 2, 0}, {0, 7, 0}};
  for (const auto& o : orders) EXPECT_EQ(CompareProfilesByFinish(o.a, o.b, 0), o.order) << o.a << " " << o.b;

  // Without the main window nothing is applied.
  static int shownFirst = 0;
  // The counter is static so that the lambda can reach it without a capture. It is set to zero
  // again because a static keeps its value when the test is repeated in one process.
  shownFirst = 0;
  TSchedulerListSink sink = FakeSink();
  sink.showFirstProfileItem = [](int) { ++shownFirst; };
  SetSchedulerListSink(&sink);
  // No services are installed yet, so this call must leave the override at -1; the same call is
  // repeated below with a main window.
  ApplyZoneProfile(1, 0, 0);
  EXPECT_EQ(GetZoneProfileOverride(0, 1), -1);
  TChannelServices services;
  services.hasMainWindow = [] { return 1; };
  SetChannelServices(&services);

  // Chosen by hand: both overrides, the time stamped, text 0.
  ApplyZoneProfile(1, 0, 0);
  // Evening allows 30, read as 0:30, which is 1800 seconds.
  EXPECT_EQ(GetZoneProfileOverride(0, 1), 1800);
  EXPECT_EQ(GetZoneProfileOverride(0, 0), 1800);
  // The stamp follows the running clock, so a few seconds are allowed for a slow machine.
  EXPECT_LE(SecondsSinceZoneStamp(0), 5);
  EXPECT_EQ(GetZoneText(0, 0), "Evening");
  // Automatic: the current override only, text 1.
  ApplyZoneProfile(0, 0, 1);
  // Night allows 100, read as 1:00 and thus 3600 seconds, not 100 minutes. The override chosen by
  // hand keeps its 1800.
  EXPECT_EQ(GetZoneProfileOverride(0, 1), 3600);
  EXPECT_EQ(GetZoneProfileOverride(0, 0), 1800);
  EXPECT_EQ(GetZoneText(0, 1), "Night");
  // None: no limit, the view back to its first item, the first profile's name.
  ApplyZoneProfile(-1, 0, 1);
  EXPECT_EQ(GetZoneProfileOverride(0, 1), -1);
  EXPECT_EQ(GetZoneProfileOverride(0, 0), 1800);
  EXPECT_EQ(shownFirst, 1);
  EXPECT_EQ(GetZoneText(0, 1), "Night");
  // An index the zone does not have, or another zone, changes nothing.
  ApplyZoneProfile(3, 0, 0);
  // Index 3 is one past the last profile. This second call has a valid index but names zone 1.
  ApplyZoneProfile(0, 1, 0);
  EXPECT_EQ(GetZoneProfileOverride(0, 0), 1800);
  EXPECT_EQ(GetZoneText(0, 0), "Evening");

  ResetZoneProfiles(0);
  EXPECT_EQ(GetZoneProfileOverride(0, 0), -1);
  EXPECT_EQ(GetZoneProfileCount(0), 0);
  // A million seconds is more than eleven days, so after the reset the zone looks as if no profile
  // had been chosen for a long time.
  EXPECT_GT(SecondsSinceZoneStamp(0), 1000000);
  SetChannelServices(nullptr);
  SetZoneText(wxString(), 0, 0);
  SetZoneText(wxString(), 0, 1);
}

TEST_F(SchedulerRequestsTest, LibraryGenresAreCountedAndSortedByName) {
  TChannelServices services;
  services.hasMainWindow = [] { return 1; };
  SetChannelServices(&services);
  // Covers a number outside the table (300), a genre given by two clips (17), genre 0 in the third
  // place, and a clip whose file the sink does not call playable.
  const std::string library =
      "<MEDIA-CLIP-PLAYLIST>"
      "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"a.mp3\"/></PLAY><INFO GENRE1=\"17\" GENRE2=\"300\"/></MEDIA-CLIP>"
      "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"b.mp3\"/></PLAY><INFO GENRE1=\"17\" GENRE3=\"0\"/></MEDIA-CLIP>"
      "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"c.wma\"/></PLAY><INFO GENRE1=\"200\"/></MEDIA-CLIP>"
      "</MEDIA-CLIP-PLAYLIST>";
  for (int pass = 0; pass < 2; ++pass) {  // read again: counted afresh, not added up
    // The sink keeps appending, so without this the second pass would compare four entries with
    // two.
    g_genresGiven.clear();
    ASSERT_EQ(ApplyLHMediaList(library, 1, 0, 0, 0), 1);
    const std::vector<TLHGenreRecord>& table = GetLHGenreTable();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](const TLHGenreRecord& a, const TLHGenreRecord& b) {
      return a.name.compare(b.name) < 0;
    }));
    // The table is ordered by name, so a genre number is not an index into it and the record has
    // to be searched for. The result -1 means that no record has the number, which differs from a
    // count of 0.
    auto count = [&](int number) {
      for (const TLHGenreRecord& r : table)
        if (r.number == number) return r.count;
      return -1;
    };
    EXPECT_EQ(count(17), 2);  // Rock
    EXPECT_EQ(count(0), 1);   // Blues
    // Counted though the file is not playable, but nameless: not in use.
    EXPECT_EQ(count(200), 1);
    // Genres 17 and 0 are in use.
    EXPECT_EQ(GetLHGenresUsed(), 2);
    // A number outside the table is dropped from the clip.
    EXPECT_EQ(g_genresGiven, (std::vector<std::vector<int>>{{17, -1, -1}, {17, -1, 0}}));
  }
  SetChannelServices(nullptr);
}

TEST_F(SchedulerRequestsTest, StartupReadsTheCoresFileThenSendsThePulse) {
  // Gives the zone a watershed before startup, so that the -1 expected afterwards proves startup
  // clears what was read earlier.
  hmtest::LoopbackPeer service(Reply("<MEDIA-CLIP-PLAYLIST WATERSHED=\"22:30\"/>"));
  UseService(service);
  ApplyLHMediaList(FetchSchedulerDocument(0, "/mediaclips.xml", 1 << 20), 1, 0, 0, 0);
  ASSERT_EQ(GetZoneWatershed(0), 81000);
  // The pulse goes to the mailslot port the file names (nothing listens).
  const int mailslotPort = hmtest::FreeLoopbackPort();
  hmtest::TempFolder systems;
  hmtest::TempFolder::WriteFile(
      systems / "2/config/lh/1/cores.xml",
      "<LhCores><LhCore ID=\"7\"><Programs><Program CmdLine=\"halvorsmere\"><Settings>"
      "<CommandServer port=\"11600\"/><SchedulerService mailslotport=\"" + std::to_string(mailslotPort) +
          "\"/></Settings></Program></Programs></LhCore></LhCores>");
  SetLHSystemsRoot(systems.Path());
  hmtest::LogCapture log;
  // 2 selects the folder below the systems root and 7 the LhCore with that ID, matching the file
  // written above.
  LHStartup(2, 7);
  SetLHSystemsRoot("/opt/lumenharbor/systems");
  EXPECT_EQ(GetZoneWatershed(0), -1);
  EXPECT_EQ(GetChannelCoresValues().commandServerPort, 11600);
  EXPECT_TRUE(log.Contains("URL encoded '/mailslot?FunctionName=AppRunning&Command=Pulse&APP-NAME=LHTARNIK&"));
  // The failed connection is the evidence: its port is the one from the file, so the file must
  // have been read before the pulse was sent.
  EXPECT_TRUE(log.Contains("port " + std::to_string(mailslotPort) + " failed"));
  // TearDown leaves edition settings and zone routing alone, so a test that runs startup resets
  // them itself.
  ResetEditionSettings();
  ResetZoneRoutingBlocks();
}

TEST_F(SchedulerRequestsTest, ValuesSentAreEncoded) {
  {
    hmtest::LoopbackPeer service(Reply("<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"z.mp3\"/></PLAY>"
                                       "<INFO EXPLICIT=\"yes\"/></MEDIA-CLIP>"));
    UseService(service);
    TLHMediaClip clip;
    // The ampersand and the equals sign would split the value into further query parameters, and
    // the space would end the address in the request line. The clip is still found, and its bare
    // name is resolved against the mpeg folder.
    EXPECT_EQ(getLHClipDetails("a b&c=d/../x", 0, &clip), 1);
    EXPECT_EQ(clip.fileName, Mpeg("z.mp3"));
    EXPECT_EQ(clip.explicitFlag, 1);
    EXPECT_EQ(service.Request().rfind("POST /mediaclip.xml?UID=a%20b%26c%3Dd%2F%2E%2E%2Fx HTTP", 0),
              0u);
  }
  {
    hmtest::LoopbackPeer service(Reply("ok"));
    UseService(service);
    EXPECT_EQ(SendClipPlayedFeedback("/m/Rock & Roll.mp3", 0, 0, 0), 1);
    const std::string request = service.Request();
    EXPECT_NE(request.find("&FileName=%2Fm%2FRock%20%26%20Roll%2Emp3&"), std::string::npos)
        << request;
    EXPECT_NE(request.find("&Finished=YES&From=%40Port11500%40&ManualMode=YES"),
              std::string::npos);
  }
  // Control characters never reach the service.
  TLHMediaClip clip;
  // A line break inside a value would end the request line and begin a header of its own, so such
  // text is refused with 0 rather than encoded.
  EXPECT_EQ(getLHClipDetails("a\r\nHost: x", 0, &clip), 0);
  EXPECT_EQ(SendClipPlayedFeedback("a\nb.mp3", 0, 0, 0), 0);
  EXPECT_EQ(sendMailSlotMessage_LH("x\ty"), 0);
}

// Whatever a document names, directly, through a clip folder or a link, a
// clip is taken only from the media folder; nothing is looked up in the
// current folder.
TEST_F(SchedulerRequestsTest, DocumentPathsOutsideTheMediaFoldersAreRefused) {
  namespace fs = std::filesystem;
  hmtest::TempFolder outside;
  hmtest::TempFolder::WriteFile(outside / "o.mp3", "x");
  // The link lies in a permitted folder but its target does not, so comparing the text of the path
  // is not enough; the link has to be followed.
  fs::create_symlink(outside / "o.mp3", Mpeg("link.mp3"));
  const fs::path previous = fs::current_path();
  // Makes o.mp3 reachable by its bare name, so a lookup in the current folder would find it and be
  // noticed.
  fs::current_path(outside.Path());
  // The climbing names rely on both temporary folders having the same parent: two steps up from
  // mpeg lead there, and then down to o.mp3. The refused names thus lead to a file that exists,
  // and are turned down for where it lies, not for being absent.
  const struct {
    std::string name;
    std::string taken;  // empty: refused
  } cases[] = {
      {Mpeg("b.mp3"), Mpeg("b.mp3")},
      {"b.mp3", Mpeg("b.mp3")},
      {outside / "o.mp3", ""},
      {"../../" + fs::path(outside.Path()).filename().string() + "/o.mp3", ""},
      {FMedia / "mpeg/../../" + fs::path(outside.Path()).filename().string() + "/o.mp3", ""},
      {"link.mp3", ""},
      {"o.mp3", ""},  // only in the current folder
  };
  auto document = [](const std::string& name) {
    return "<MEDIA-CLIP-PLAYLIST><MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"" + name +
           "\"/></PLAY></MEDIA-CLIP></MEDIA-CLIP-PLAYLIST>";
  };
  for (const auto& c : cases) {
    // The library and the automix list are filled from the same kind of document, and the rule has
    // to hold for both.
    for (int library : {1, 0}) {
      g_lists.clear();
      // A refused clip does not fail the document: the call still returns 1 and the clip is left
      // out.
      ASSERT_EQ(ApplyLHMediaList(document(c.name), library, 0, 1, 0), 1);
      const std::vector<std::string> expected =
          c.taken.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.taken};
      EXPECT_EQ(g_lists[library ? kLHLibrarySlot : kLHAutoMixSlot], expected) << c.name << " " << library;
    }
  }
  // A clip folder outside the media folder leads nowhere either, nor does a
  // clip's details naming a file there.
  ASSERT_EQ(ApplyLHPlaylistPaths("<MEDIA-CLIP-PLAYLIST MPEG-CLIPS-PATH=\"" + outside / "" + "\"/>", 0), 1);
  g_lists.clear();
  // Setting the outside folder was accepted with 1; the refusal comes here, when the clip's name
  // is resolved, and leaves the list empty.
  ASSERT_EQ(ApplyLHMediaList(document("o.mp3"), 0, 0, 1, 0), 1);
  EXPECT_TRUE(g_lists[kLHAutoMixSlot].empty());
  {
    hmtest::LoopbackPeer service(Reply("<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"o.mp3\"/></PLAY></MEDIA-CLIP>"));
    UseService(service);
    // A single clip asked for by its id reports the refusal as 0, unlike a whole list, which
    // returns 1 without it.
    EXPECT_EQ(insertLHClipInPlaylist("u", 0, 0, "", 0), 0);
  }
  EXPECT_TRUE(g_lists[kLHAutoMixSlot].empty());
  // Goes back before the temporary folder that is now the current one is destroyed.
  fs::current_path(previous);
}

// Clip times beyond what the song record's cue points hold (frames at
// 44,100 Hz in an int: about 13.5 hours) are cut to it, with a log line.
TEST_F(SchedulerRequestsTest, ClipTimesAreKeptWithinTheCuePointsRange) {
  ASSERT_EQ(LoadSongDatabase(wxString::FromUTF8(FMedia / "db.zrx")), 0);  // an empty database
  // Milliseconds times 44.1 give frames: 1000 becomes 44100. The last value that fits is 48695774,
  // giving 2147483633; one more would pass 2147483647. Larger times are cut to that last whole
  // millisecond, not to the largest int, and negative ones to 0. A missing finish is 0 too, but is
  // not logged.
  const struct {
    const char* start;
    const char* finish;
    int cueIn, cueOut;
    bool logged;
  } cases[] = {
      {"1000", "2000", 44100, 88200, false},
      {"48695774", "48695774", 2147483633, 2147483633, false},
      {"48695775", "2147483647", 2147483633, 2147483633, true},
      {"-5000", "-7", 0, 0, true},
      {"0", nullptr, 0, 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new name for each case gives it a file and a song record of its own, so cue points from an
    // earlier case cannot be read back.
    const std::string name = "t" + std::to_string(n++) + ".mp3";
    hmtest::TempFolder::WriteFile(Mpeg(name), "x");
    const std::string finish = c.finish ? std::string(" FINISH=\"") + c.finish + "\"" : "";
    // A new capture in each round, so a line logged for one case is not counted for the next.
    hmtest::LogCapture log;
    ASSERT_EQ(ApplyLHMediaList("<MEDIA-CLIP-PLAYLIST><MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"" + name +
                                   "\" START=\"" + c.start + "\"" + finish + "/></PLAY></MEDIA-CLIP></MEDIA-CLIP-PLAYLIST>",
                               1, 0, 0, 0),
              1);
    TQVSongRecord record;
    ASSERT_EQ(GetSongRecord(wxString::FromUTF8(name), record), 1) << name;
    EXPECT_EQ(record.FCueIn, c.cueIn) << c.start;
    EXPECT_EQ(record.FCueOut, c.cueOut) << (c.finish ? c.finish : "none");
    EXPECT_EQ(log.Contains("is out of range"), c.logged) << c.start;
  }
  // The song database is shared by the whole process, and TearDown does not empty it.
  ClearSongDatabase();
}

TEST_F(SchedulerRequestsTest, BrokenDocumentsAndMissingServiceChangeNothing) {
  // A row already in the list shows whether a failed document clears it: the old contents may go
  // only once the new document has been read.
  g_lists[kLHAutoMixSlot] = {"keep.mp3"};
  hmtest::LogCapture log;
  // Nothing at all, an element left open, an unexpected root element and plain text are all
  // refused with 0.
  for (const char* document : {"", "<MEDIA-CLIP-PLAYLIST>", "<OTHER/>", "error"})
    EXPECT_EQ(ApplyLHMediaList(document, 0, 0, 1, 0), 0) << document;
  EXPECT_EQ(g_lists[kLHAutoMixSlot], std::vector<std::string>{"keep.mp3"});
  EXPECT_TRUE(log.Contains("XML not parsed successfully [parseLHMediaList]"));
  // Nothing listens: the request fails within the bound.
  TChannelCoresValues values;
  values.schedulerHost = "127.0.0.1";
  values.schedulerBasePort = hmtest::FreeLoopbackPort();
  SetChannelCoresValues(values);
  // Failure is reported as empty text, which the loop above shows to be refused as a document as
  // well.
  EXPECT_EQ(FetchSchedulerDocument(0, "/playlist.xml", 4096), "");
  // Another zone does not exist.
  EXPECT_EQ(ApplyLHMediaList(kLibrary, 1, 0, 0, 1), 0);
}

TEST(SchedulerDocumentsTest, ClipNamesColoursAndClockTexts) {
  namespace fs = std::filesystem;
  const fs::path existing = fs::temp_directory_path() / "hm_sched_existing.mp3";
  std::ofstream(existing) << "x";
  TLHClipFolders folders;
  // With default folders and no file behind the name, the result is the folder joined to the name;
  // the extension alone picks mp3 or mpeg.
  EXPECT_EQ(ResolveClipFileName("song.m3e", folders), "c:\\clips\\mp3\\song.m3e");
  EXPECT_EQ(ResolveClipFileName("song.mp3", folders), "c:\\clips\\mpeg\\song.mp3");
  // A full path to an existing file is kept as it stands.
  EXPECT_EQ(ResolveClipFileName(existing.string(), folders), existing.string());
  fs::remove(existing);
  // A relative name is never looked up in the current folder.
  const fs::path previous = fs::current_path();
  hmtest::TempFolder here;
  hmtest::TempFolder::WriteFile(here / "here.mp3", "x");
  fs::current_path(here.Path());
  // The file does exist in the current folder, yet the name still leads to the clip folder.
  EXPECT_EQ(ResolveClipFileName("here.mp3", folders), "c:\\clips\\mpeg\\here.mp3");
  fs::current_path(previous);
  TLHMediaListDocument doc;
  ASSERT_EQ(ParseLHMediaList("<MEDIA-CLIP-PLAYLIST>"
                             "<MEDIA-CLIP><INFO COLOR=\"255\"/></MEDIA-CLIP>"
                             "<MEDIA-CLIP><INFO COLOR=\"16711680\" GAIN=\"-3.5\"/></MEDIA-CLIP>"
                             "</MEDIA-CLIP-PLAYLIST>",
                             0, folders, &doc),
            kLHDocumentOk);
  ASSERT_EQ(doc.clips.size(), 2u);
  // Red is the lowest byte of the colour number and blue the third: 255 is pure red, and 16711680,
  // which is 255 times 65536, is pure blue.
  EXPECT_EQ(doc.clips[0].red, 255);
  EXPECT_EQ(doc.clips[0].blue, 0);
  EXPECT_EQ(doc.clips[1].blue, 255);
  EXPECT_EQ(doc.clips[1].red, 0);
  EXPECT_FLOAT_EQ(doc.clips[1].gainDb, -3.5f);
  EXPECT_EQ(ParseLHWatershed("22:30"), 81000);
  // A text without minutes is not taken as an hour; -1 stands for no watershed.
  EXPECT_EQ(ParseLHWatershed("9"), -1);
  EXPECT_EQ(LHClockToSeconds(130), 5400);
  // The header is cut off, and grave accents as well as the two-byte acute accents become
  // apostrophes, one for one. The accents around the value therefore turn into quotation marks
  // that XML accepts.
  EXPECT_EQ(ExtractSchedulerDocument("HTTP/1.1 200\r\n\r\n<A b=`x\xC2\xB4\xB4`/>"),
            "<A b='x'''/>");
}

}  // namespace

namespace {

// Deck actions in the order they were asked for.
std::vector<std::string> g_deckCalls;

TEST_F(SchedulerRequestsTest, PlayNowPutsTheClipFirstAndPlaysOrCrossfades) {
  TSchedulerListSink sink = FakeSink();
  // FakeSink sets no callbacks for removing clips or for the decks; playing a clip now needs them,
  // so they are added here.
  sink.removeClip = [](int, int slot, int index) {
    g_lists[slot].erase(g_lists[slot].begin() + index);
  };
  sink.playLoadedDeckNow = [] { g_deckCalls.push_back("play loaded"); };
  sink.autoMixSkip = [](int deck) { g_deckCalls.push_back("skip " + std::to_string(deck)); };
  SetSchedulerListSink(&sink);
  // The fixture does not clear this list, so it is done by hand for repeated runs.
  g_deckCalls.clear();
  // With a row already present, the list shows whether the new clip went in front of it or behind
  // it.
  g_lists[kLHAutoMixSlot] = {"old.mp3"};
  const std::string clip = "<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"n.mp3\"/></PLAY></MEDIA-CLIP>";
  {
    hmtest::LoopbackPeer service(Reply(clip));
    UseService(service);
    // With 0 as the second argument the clip stays at the head of the list and the automix is told
    // to skip to it, recorded as "skip 0".
    EXPECT_EQ(playNowLHClip("u1", 0, 0, "src", 3), 1);
  }
  EXPECT_EQ(g_lists[kLHAutoMixSlot], (std::vector<std::string>{Mpeg("n.mp3"), "old.mp3"}));
  {
    hmtest::LoopbackPeer service(Reply(clip));
    UseService(service);
    // With 1 the loaded deck is played directly. The clip is inserted and removed again, so the
    // list is back at two rows.
    EXPECT_EQ(playNowLHClip("u2", 1, 0, "src", 0), 1);
  }
  // Played at once: the clip leaves the list again.
  EXPECT_EQ(g_lists[kLHAutoMixSlot].size(), 2u);
  EXPECT_EQ(g_deckCalls, (std::vector<std::string>{"skip 0", "play loaded"}));
  {
    // An unplayable clip is not inserted.
    hmtest::LoopbackPeer service(
        Reply("<MEDIA-CLIP><PLAY><PLAY-CLIP FILE-NAME=\"n.txt\"/></PLAY></MEDIA-CLIP>"));
    UseService(service);
    EXPECT_EQ(insertLHClipInPlaylist("u3", 1, 0, "", 0), 0);
  }
  EXPECT_EQ(g_lists[kLHAutoMixSlot].size(), 2u);
}

}  // namespace
