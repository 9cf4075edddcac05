/*
 * Tests the way of a command from an HTTP request to a deck action. AnswerLHServerRequest checks a
 * request and turns its parameters into records on a queue, and the executor run by Drain takes
 * them off and calls the actions, which are fakes that write text lines to g_calls. Tests either
 * ask the answer function directly or talk to a real server on a loopback port, then look at the
 * records with Taken or at the calls after Drain. Queue, actions and cores values are shared by
 * the whole process, so they are reset before and after each test.
 */
#include "channel/CQVHttpLHServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "channel/ChannelCoresValues.h"
#include "channel/GuiSyncQueue.h"
#include "common/HttpClient.h"
#include "support/LogCapture.h"
#include "support/LoopbackPeer.h"

namespace {

// What the executor did, as text, in order.
std::vector<std::string> g_calls;
int g_wakes = 0;
// The position the fake getter reports. The fake setter only records its call, so a crossfader
// command in a test does not change which side counts as the active one.
int g_crossfader = 0;

void Record(const std::string& call) { g_calls.push_back(call); }

// Each action writes one line with its arguments in a fixed order. The tests compare these lines
// exactly, so a change of wording here must be made in the expected texts too.
TGuiSyncActions FakeActions() {
  TGuiSyncActions a;
  a.getCrossfader = [] { return g_crossfader; };
  a.setCrossfader = [](int v) { Record("crossfader " + std::to_string(v)); };
  a.setDeckPlay = [](int deck, int state) {
    Record("play " + std::to_string(deck) + " " + std::to_string(state));
  };
  a.setDeckSlider = [](const char* name, int deck, int v) {
    Record(std::string(name) + " " + std::to_string(deck) + " " + std::to_string(v));
  };
  a.changeSkin = [](const char* name) { Record(std::string("skin ") + name); };
  a.playFileNow = [](const char* path) { Record(std::string("playfile ") + path); };
  a.readTrackList = [](int temp, int clear, int zone) {
    Record("tracklist " + std::to_string(temp) + " " + std::to_string(clear) + " " +
           std::to_string(zone));
  };
  a.playNowClip = [](const char* uid, int now, int zone, const char* source, int fade) {
    Record(std::string("playnow ") + uid + " " + std::to_string(now) + " " +
           std::to_string(zone) + " " + source + " " + std::to_string(fade));
  };
  a.setMicGain = [](int v) { Record("micgain " + std::to_string(v)); };
  a.applyRouting = [](const TLHAudioRouting& r) {
    std::string line = "routing";
    for (int v : r.FValues) line += " " + std::to_string(v);
    Record(line);
  };
  // Only counts. Nothing is drained on a wake-up, so records stay queued until the test calls
  // Taken or Drain.
  a.wakeGuiThread = [] { ++g_wakes; };
  return a;
}

class CommandServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGuiSyncQueue();
    g_calls.clear();
    g_wakes = 0;
    g_crossfader = 0;
    const TGuiSyncActions actions = FakeActions();
    SetGuiSyncActions(&actions);
    SetChannelCoresValues(TChannelCoresValues());
  }
  void TearDown() override {
    ResetGuiSyncQueue();
    SetGuiSyncActions(nullptr);
    SetChannelCoresValues(TChannelCoresValues());
  }
  // The answer of a local client's GET without extra header fields.
  static std::string Ask(const std::string& path, int* status = nullptr) {
    int code = 0;
    // The request text supplies the header fields for the checks, while the path is handed over a
    // second time for the parameters. Both must name the same path.
    const std::string answer = AnswerLHServerRequest(
        ("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:11500\r\n\r\n").c_str(), path.c_str(),
        CQVHttpSimpleServer::kRequestGet, &code);
    if (status) *status = code;
    return answer;
  }
  // Takes the records off the queue without running them. The payload comes with the record and is
  // freed here, so the copies returned hold a pointer that is no longer valid, and tests may read
  // only the other fields.
  static std::vector<TQVGuiSyncRequest> Taken() {
    std::vector<TQVGuiSyncRequest> out;
    TQVGuiSyncRequest r;
    while (GuiSyncActionGetRequest(&r)) {
      out.push_back(r);
      delete r.payload;
    }
    return out;
  }
  // Runs the queued actions on the test's own thread, which stands in for the GUI thread.
  static void Drain() { GuiSyncActionProcessRequestCallback(nullptr, 0); }
  // Starts server on a free loopback port and waits (bounded) until it listens.
  static int Listen(CQVHttpLHServer& server) {
    // The server begins to listen some time after Start returns, so the port is polled for up to
    // 2000 times 5 ms, about ten seconds. On a timeout the port is returned all the same, which is
    // why callers check IsListening themselves.
    const int port = hmtest::FreeLoopbackPort();
    server.Start(port);
    for (int i = 0; i < 2000 && !server.IsListening(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return port;
  }
};

TEST_F(CommandServerTest, LoopbackRequestsAreQueuedAsRecords) {
  CQVHttpLHServer server;
  const int port = Listen(server);
  ASSERT_TRUE(server.IsListening());
  // Capitals in the path and the names, a quoted command.
  const std::string reply = hmtest::RoundTrip(
      port,
      "GET /MAILSLOT?FUNCTIONNAME=PlayerControl&CMD=%22Start%22&CHANNEL=Channel1&Volume=50 "
      "HTTP/1.0\r\nHost: localhost\r\n\r\n");
  // Searching backwards from position 0 can match only at the very start, so this tests how the
  // reply begins.
  EXPECT_EQ(reply.rfind("HTTP/1.0 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("Content-Type: text/plain"), std::string::npos);
  EXPECT_NE(reply.find("OK (player control)"), std::string::npos);
  // A page in a local browser sends an Origin: refused, nothing queued.
  const std::string refused = hmtest::RoundTrip(
      port, "GET /mailslot?FunctionName=MixerControl&Cmd=Crossfader&Value=0 HTTP/1.0\r\n"
            "Host: 127.0.0.1\r\nOrigin: http://example.com\r\n\r\n");
  EXPECT_EQ(refused.rfind("HTTP/1.0 403", 0), 0u) << refused;
  server.Stop();
  const std::vector<TQVGuiSyncRequest> taken = Taken();
  // One record for two requests: the refused crossfader command left nothing behind.
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].kind, 1);
  EXPECT_EQ(taken[0].group, kGuiSyncPlayerControl);
  // The value comes from the Volume parameter. The encoded quotes around the command are gone from
  // the record, and the channel is kept as text, not yet turned into a zone number.
  EXPECT_EQ(taken[0].value, 50);
  EXPECT_STREQ(taken[0].command, "Start");
  EXPECT_STREQ(taken[0].zone, "Channel1");
  EXPECT_EQ(g_wakes, 1);
}

TEST_F(CommandServerTest, WebPagesAndForeignHostsAreRefused) {
  const std::string path = "/mailslot?FunctionName=MixerControl&Cmd=Crossfader&Value=0";
  // Accepted are loopback names in Host, with or without a port, and a request without Host. A
  // name that only begins like a loopback one is refused, and so is a request with an Origin, even
  // the value null, or a Referer, even in lower case.
  struct Case {
    const char* header;
    int status;
  } cases[] = {
      {"Host: 127.0.0.1\r\n", 200},
      {"Host: localhost:11500\r\n", 200},
      {"Host: [::1]:80\r\n", 200},
      {"", 200},
      {"Host: evil.example\r\n", 403},
      {"Host: 127.0.0.1.evil.example\r\n", 403},
      {"Host: localhost:80@evil\r\n", 403},
      {"Host: 127.0.0.1\r\nOrigin: null\r\n", 403},
      {"Host: 127.0.0.1\r\nreferer: http://a/\r\n", 403},
  };
  for (const Case& c : cases) {
    int status = 0;
    AnswerLHServerRequest(("GET " + path + " HTTP/1.1\r\n" + c.header + "\r\n").c_str(),
                          path.c_str(), CQVHttpSimpleServer::kRequestGet, &status);
    EXPECT_EQ(status, c.status) << c.header;
  }
  // Four of the nine cases are accepted and leave one record each, so the five refused ones queued
  // nothing.
  EXPECT_EQ(GuiSyncQueueSize(), 4);
}

TEST_F(CommandServerTest, StopServerPassesTheSameChecksAsACommand) {
  TChannelCoresValues values;
  values.sharedToken = "s3cret";
  SetChannelCoresValues(values);
  CQVHttpLHServer server;
  const int port = Listen(server);
  ASSERT_TRUE(server.IsListening());
  auto post = [&](const std::string& path, const std::string& header) {
    return hmtest::RoundTrip(port, "POST " + path + " HTTP/1.0\r\n" + header +
                                       "Content-Length: 0\r\n\r\n");
  };
  // The checks add up, and passing one does not excuse another. The right token does not help a
  // request with a foreign Origin, Referer or Host, and a good Host does not help one whose token
  // is missing or wrong in its last letter.
  const struct {
    const char* path;
    const char* header;
  } refused[] = {
      {"/stopServer", "Host: 127.0.0.1\r\nOrigin: http://example.com\r\n"},
      {"/stopServer?token=s3cret", "Host: 127.0.0.1\r\nOrigin: http://example.com\r\n"},
      {"/stopServer?token=s3cret", "Host: 127.0.0.1\r\nReferer: http://example.com/\r\n"},
      {"/stopServer?token=s3cret", "Host: evil.example\r\n"},
      {"/stopServer", "Host: 127.0.0.1\r\n"},
      {"/stopServer?token=s3cres", "Host: 127.0.0.1\r\n"},
  };
  for (const auto& c : refused) {
    const std::string reply = post(c.path, c.header);
    EXPECT_EQ(reply.rfind("HTTP/1.0 403", 0), 0u) << c.path << " " << c.header << reply;
    // Still serving: the next client gets an answer.
    const std::string next = hmtest::RoundTrip(
        port, "GET /mailslot?token=s3cret HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(next.rfind("HTTP/1.0 200", 0), 0u) << c.path << " " << c.header << next;
  }
  // The reply is not examined. What counts is that the server stops listening, which happens a
  // little later and is polled for like the start.
  post("/stopServer?token=s3cret", "Host: 127.0.0.1\r\n");
  for (int i = 0; i < 2000 && server.IsListening(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(server.IsListening());
}

TEST_F(CommandServerTest, SharedTokenIsRequiredWhenConfigured) {
  TChannelCoresValues values;
  values.sharedToken = "s3cret";
  SetChannelCoresValues(values);
  int status = 0;
  Ask("/mailslot?FunctionName=MusicProfiles&Cmd=Read&Channel=Channel1", &status);
  EXPECT_EQ(status, 403);
  // This token has the right length and differs only in its last letter, so a comparison of the
  // length or of the beginning would let it through.
  Ask("/mailslot?FunctionName=MusicProfiles&Cmd=Read&Channel=Channel1&token=s3cres", &status);
  EXPECT_EQ(status, 403);
  EXPECT_EQ(GuiSyncQueueSize(), 0);
  // Here the token comes first and in the refused request it came last: its place among the
  // parameters does not matter.
  const std::string answer =
      Ask("/mailslot?token=s3cret&FunctionName=MusicProfiles&Cmd=Read&Channel=Channel1", &status);
  EXPECT_EQ(status, 200);
  EXPECT_NE(answer.find("OK (musicprofiles list)"), std::string::npos);
  EXPECT_EQ(GuiSyncQueueSize(), 1);
}

TEST_F(CommandServerTest, ParametersBecomeTheirRecords) {
  // Record fields do not follow the parameter names: index=4 arrives in value, while the fade and
  // the YES flag each show as a 1 in count and index.
  Ask("/mailslot?FunctionName=SemiAutomatic&Cmd=PlayNow&Channel=Channel1&uid=U%261&steps=3&"
      "fade=1&playimmediately=YES&index=4");
  Ask("/mailslot?FunctionName=TrackList&Cmd=Read&Channel=Channel1&Aux=-1");
  // This reply without a Cmd and the crossfader command without a Value queue nothing, so four
  // requests leave two records.
  Ask("/mailslot?FunctionName=Application&Reply=Registered");
  const std::string missing = Ask("/mailslot?FunctionName=MixerControl&Cmd=Crossfader");
  EXPECT_NE(missing.find("error - please specify FunctionName, Cmd, Channel, Value parameters"),
            std::string::npos);
  const std::vector<TQVGuiSyncRequest> taken = Taken();
  ASSERT_EQ(taken.size(), 2u);
  // An encoded '&' stays inside its value; fade wins over steps.
  EXPECT_STREQ(taken[0].text1, "U&1");
  EXPECT_EQ(taken[0].count, 1);
  EXPECT_EQ(taken[0].index, 1);
  EXPECT_EQ(taken[0].value, 4);
  // A missing Clear reads as 1, Aux -1 as 0.
  EXPECT_EQ(taken[1].group, kGuiSyncTrackList);
  EXPECT_EQ(taken[1].value, 1);
  EXPECT_EQ(taken[1].count, 0);
}

TEST_F(CommandServerTest, Event128DrainsTheQueueIntoDeckActions) {
  // With the crossfader on this side, Start goes to deck 1, which is why the expected line reads
  // play 1 1.
  g_crossfader = 100;  // the B side
  // The volume is a percentage of 127 and goes to both decks: half of 127 is 63.5, rounded to 64.
  // The 9999 further down is held to the top value, 127.
  Ask("/mailslot?FunctionName=PlayerControl&Cmd=SetVolume&Channel=Channel1&volume=50");
  Ask("/mailslot?FunctionName=PlayerControl&Cmd=Start&Channel=Channel1&value=0");
  Ask("/mailslot?FunctionName=PlayerControl&Cmd=Start&Channel=Channel2&value=0");
  // Both values are out of range and end at the nearest limit: 900 becomes 127 and the microphone
  // level -400 becomes -250.
  Ask("/mailslot?FunctionName=MixerControl&Cmd=Crossfader&Channel=Channel1&value=900");
  Ask("/mailslot?FunctionName=MixerControl&Cmd=MicLevel&Channel=Channel1&value=-400");
  Ask("/mailslot?FunctionName=PlayerControl&Cmd=SetVolume&Channel=Channel1&volume=9999");
  Ask("/mailslot?FunctionName=AudioControl&Cmd=Routing&InDeckA=7&InDeckB=1&InMicrophone=99&"
      "OutDeckA=1&OutDeckB=-5&OutHeadphones=2&OutSamplerMic=1&OutZone2=1&OutZone3=1&"
      "OutZone4=1&OutZone5=1&DisableCrossfaderAndVolumes=yes");
  // A name with folder steps in it never reaches changeSkin, so only the plain name after it shows
  // up among the calls.
  Ask("/mailslot?FunctionName=Application&Cmd=ChangeSkin&filename=../../etc/x");
  Ask("/mailslot?FunctionName=Application&Cmd=ChangeSkin&filename=Classic");
  Ask("/mailslot?FunctionName=TrackList&Cmd=Read&Channel=Channel1&Clear=yes&Aux=1");
  EXPECT_EQ(g_wakes, 1);  // one wake-up until the executor ran
  // Requests only fill the queue. No action may run before the executor does, because the actions
  // belong on the GUI thread.
  EXPECT_TRUE(g_calls.empty());
  Drain();
  const std::vector<std::string> expected = {
      "deck_volume 0 64", "deck_volume 1 64", "play 1 1",
      // Channel2 refused: only zone 0 exists.
      "crossfader 127", "micgain -250", "deck_volume 0 127", "deck_volume 1 127",
      // Decks C and D have no parameter; values held to 0..32.
      "routing 7 1 0 0 32 1 0 0 0 2 1 1 1 1 1 1", "skin Classic", "tracklist 1 1 0"};
  EXPECT_EQ(g_calls, expected);
  EXPECT_EQ(GuiSyncQueueSize(), 0);
  // Emptied: the next request wakes the GUI thread again.
  Ask("/mailslot?FunctionName=MusicProfiles&Cmd=Read&Channel=Channel1");
  EXPECT_EQ(g_wakes, 2);
}

TEST_F(CommandServerTest, The25thIsQueuedAndThe26thDropped) {
  hmtest::LogCapture log;
  // The values 0 to 24 make 25 records, and each is accepted with a return of 1.
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(GuiSyncActionPostRequest(1, kGuiSyncMixerControl, i, -1, -1, "Crossfader",
                                       "Channel1", "", "", nullptr),
              1)
        << i;
  EXPECT_EQ(GuiSyncQueueSize(), 25);
  // The payload is given away without keeping a pointer to it, so the test counts on the call to
  // own it even when it returns 0.
  EXPECT_EQ(GuiSyncActionPostRequest(1, kGuiSyncMixerControl, 99, -1, -1, "Crossfader",
                                     "Channel1", "", "", new TGuiSyncPayload()),
            0);
  EXPECT_TRUE(log.Contains("error - overload - maxGuiSyncActionMessages = 24"));
  EXPECT_EQ(GuiSyncQueueSize(), 25);
  Drain();
  ASSERT_EQ(g_calls.size(), 25u);
  // The last action carries 24, not 99: on overflow the new record is dropped and the older ones
  // stay in order.
  EXPECT_EQ(g_calls.back(), "crossfader 24");
}

TEST_F(CommandServerTest, PlayNowTakesOnlyFilesUnderTheMediaFolders) {
  namespace fs = std::filesystem;
  // The seed and the object's address go into the name so that test runs at the same time are
  // unlikely to share a folder.
  const fs::path base = fs::temp_directory_path() /
                        ("hm_playnow_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                         "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  fs::create_directories(base / "music");
  fs::create_directories(base / "other");
  const fs::path song = base / "music" / "Rock & Roll.mp3";
  const fs::path outside = base / "other" / "secret.mp3";
  // The content does not matter, the files only have to exist. Each stream is a temporary that
  // closes at the end of its statement, so the file is complete before the first request.
  std::ofstream(song) << "x";
  std::ofstream(outside) << "x";
  TChannelCoresValues values;
  // Only the music folder is a media root. The other folder lies beside it, under the same base.
  values.mediaRoots = {(base / "music").string()};
  SetChannelCoresValues(values);

  // The ampersand in the file name must be sent as %26, since a plain one would end the parameter.
  const std::string ok = Ask("/playnow?name=" + (base / "music").string() + "/Rock%20%26%20Roll.mp3");
  EXPECT_NE(ok.find("OK (playing file '"), std::string::npos) << ok;
  // A relative name is not looked up in the current folder, even one inside
  // the media folder.
  const fs::path previous = fs::current_path();
  fs::current_path(base / "music");
  // In order: a path that climbs out of the media folder, a file beside it, a file that does not
  // exist, the media folder itself, and a bare file name.
  for (const std::string& refused :
       {(base / "music" / ".." / "other" / "secret.mp3").string(), outside.string(),
        (base / "music" / "missing.mp3").string(), (base / "music").string(),
        std::string("Rock%20%26%20Roll.mp3")}) {
    EXPECT_NE(Ask("/playnow?file=" + refused).find("error"), std::string::npos) << refused;
  }
  // The current folder belongs to the whole process, so it is put back before base is removed and
  // before other tests run.
  fs::current_path(previous);
  EXPECT_TRUE(g_calls.empty());  // never played on the server thread
  Drain();
  // A single call, with the name decoded: the refused paths did not reach the queue.
  EXPECT_EQ(g_calls, std::vector<std::string>{"playfile " + song.string()});
  fs::remove_all(base);
}

}  // namespace
