/*
 * Runs the cddb client against a scripted server on the local machine and compares the lines it
 * sent, its log and its return values. The fixture puts a two-track disc in the shared table and
 * points the global settings at the server's port. A session goes banner, hello, proto 6, query,
 * perhaps a read, then quit; the tests break it off at different steps. The last test needs no
 * server and only picks fields out of a reply text.
 */
#include "audio/codecs/Cddb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "FakeCddbServer.h"
#include "audio/codecs/AudioCd.h"
#include "platform/Socket.h"
#include "support/LogCapture.h"

using hmtest::FakeCddbServer;

namespace {

constexpr const char* kBanner = "201 fake CDDBP server v1.5 ready\r\n";
constexpr const char* kHello = "cddb hello user localhost halvorsmere 1.0";
// The numbers follow from the disc that SetUp enters, so a change to either must be made in both.
// The line has no line end because the server records the lines without it.
constexpr const char* kQuery = "cddb query 0501a202 2 150 15760 420";

// The disc of the tests in g_cdToc; settings pointing at the fake server,
// restored afterwards.
class CddbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings and table are global to the program, so the old settings are kept here for TearDown
    // to put back; otherwise later tests would go on using a port whose server is gone.
    FSaved = CddbGetSettings();
    CddbTocReset();
    CddbTocAdd(0, 2, 0);
    CddbTocAdd(3, 30, 10);
    CddbTocAdd(7, 0, 0);
  }
  void TearDown() override {
    CddbSetSettings(FSaved);
    CddbTocReset();
  }
  // The port differs from server to server, so a test calls this after it has created its
  // FakeCddbServer and before it connects.
  void UseServer(int port, int timeoutMs = 5000) {
    TQVCddbSettings s;
    s.FEnabled = 1;
    s.FServer = "127.0.0.1";
    s.FPort = port;
    s.FTimeoutMs = timeoutMs;
    CddbSetSettings(s);
  }
  TQVCddbSettings FSaved;
};

// A server that greets, accepts the hello and protocol 6, answers the query
// with queryReply and a read with readReply.
FakeCddbServer::Handler Scripted(std::string queryReply, std::string readReply) {
  // The replies are captured by copy because the handler outlives this call. An rfind from
  // position 0 that returns 0 means that the line starts with the text.
  return [=](const std::string& line) -> std::string {
    if (line.rfind("cddb hello ", 0) == 0) return "200 Hello and welcome\r\n";
    if (line == "proto 6") return "201 OK, CDDB protocol level now: 6\r\n";
    if (line.rfind("cddb query ", 0) == 0) return queryReply;
    if (line.rfind("cddb read ", 0) == 0) return readReply;
    if (line == "quit") return "230 Goodbye\r\n";
    return "500 Unrecognized command\r\n";
  };
}

}  // namespace

TEST_F(CddbFixture, ExactMatchLogsTheDiscsTitles) {
  // The entry comes in two parts; the titles after the pause still count.
  const std::string entry =
      "210 rock 0501a202 CD database entry follows (until terminating `.')\r\n"
      "# xmcd\r\nDISCID=0501a202\r\nDTITLE=Ann / Songs\r\nDYEAR=1999\r\nDGENRE=Rock\r\nTTITLE0=First\r\n" +
      std::string(FakeCddbServer::kPause) + "TTITLE1=Second\r\nEXTD=\r\n.\r\n";
  FakeCddbServer server(kBanner, Scripted("200 rock 0501a202 Ann / Songs\r\n", entry));
  UseServer(server.Port());
  hmtest::LogCapture log;
  CddbLookup();
  const std::vector<std::string> expected = {kHello, "proto 6", kQuery, "cddb read rock 0501a202", "quit"};
  EXPECT_EQ(server.Lines(), expected);
  for (const char* text : {"cddb: disc id 0501a202", "cddb: connection made ok", "cddb: connection closed ok"})
    EXPECT_TRUE(log.Contains(text)) << text;
  // The field values, each on a line of its own, in order.
  const std::vector<std::string> messages = log.Messages();
  const std::vector<std::string> values = {"Ann / Songs", "1999", "Rock", "First", "Second"};
  // The search wants the five values as consecutive messages, so a stray log line between two
  // titles fails the test, while messages before and after them do no harm.
  const auto at = std::search(messages.begin(), messages.end(), values.begin(), values.end());
  EXPECT_NE(at, messages.end());
}

// An exact match with another disc's id leads to no read, and a list of matches is answered with
// the category and id of its first entry. The lists end with a dot on its own line and may use
// bare newlines.
TEST_F(CddbFixture, TheQueryReplyChoosesTheReadCommand) {
  const struct {
    const char* reply;
    const char* read;  // null: no read command
  } cases[] = {
      {"200 rock 0501a202 Ann / Songs\r\n", "cddb read rock 0501a202"},
      {"200 rock ffffffff Someone else\r\n", nullptr},
      {"211 close matches found\r\nblues 0501a202 Ann / Songs\r\nrock 0501a2ff X / Y\r\n.\r\n",
       "cddb read blues 0501a202"},
      {"210 Found exact matches\nmisc 0501a202 Ann / Songs\n.\n", "cddb read misc 0501a202"},
      // A read command never carries a second line to the server.
      {"210 Found exact matches\r\nmisc 0501a202\r\nquit\r\n.\r\n", "cddb read misc 0501a202"},
      {"202 No match for disc ID 0501a202\r\n", nullptr},
      {"403 Database entry is corrupt\r\n", nullptr},
      {"500 Command syntax error\r\n", nullptr},
  };
  for (const auto& c : cases) {
    // The read is answered with an error, so each case ends after the read command, and quit must
    // still follow it.
    FakeCddbServer server(kBanner, Scripted(c.reply, "401 Specified CDDB entry not found\r\n"));
    UseServer(server.Port());
    CddbLookup();
    std::vector<std::string> expected = {kHello, "proto 6", kQuery};
    if (c.read) expected.push_back(c.read);
    expected.push_back("quit");
    EXPECT_EQ(server.Lines(), expected) << c.reply;
  }
}

TEST_F(CddbFixture, RefusalsEndInALogLineAndAClosedSocket) {
  const struct {
    const char* banner;
    const char* helloReply;
    const char* protoReply;
    const char* logLine;
    size_t linesSent;
  } cases[] = {
      {"432 No connections allowed: permission denied\r\n", "", "", "cddb server error: no connections allowed", 0},
      {kBanner, "431 Handshake not successful, closing connection\r\n", "", "cddb error: hello not ok", 1},
      {kBanner, "200 Hello and welcome\r\n", "501 Illegal protocol level\r\n", "cddb error: proto 6 not ok", 2},
  };
  for (const auto& c : cases) {
    const std::string hello = c.helloReply, proto = c.protoReply;
    // The handler answers anything but the proto line with the hello reply. With the refusing
    // banner it is not reached, as the client sends no line at all.
    FakeCddbServer server(c.banner, [=](const std::string& line) { return line == "proto 6" ? proto : hello; });
    UseServer(server.Port());
    hmtest::LogCapture log;
    // Starts as a number that is not kNoSocket, so the check below proves that a failed connect
    // overwrites the caller's variable.
    int socket = 42;
    EXPECT_EQ(CddbConnect(&socket), 0) << c.logLine;
    EXPECT_EQ(socket, platform::kNoSocket);
    EXPECT_TRUE(log.Contains(c.logLine)) << c.logLine;
    EXPECT_TRUE(log.Contains("cddb: connection closed ok"));
    EXPECT_EQ(server.Lines().size(), c.linesSent) << c.logLine;  // no "quit" after a refusal
  }
}

TEST_F(CddbFixture, ASilentServerTimesOut) {
  // An empty banner and no handler make a server that accepts the connection and says nothing, so
  // only the client's timeout can end the wait.
  FakeCddbServer server("", nullptr);
  UseServer(server.Port(), 300);
  hmtest::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  int socket = -1;
  EXPECT_EQ(CddbConnect(&socket), 0);
  // The limit lies well above the 300 ms asked for, to allow for a slow machine, but below the
  // fixture's default of 5000 ms, so a client that ignored the setting would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_TRUE(log.Contains("cddb server error: no connections allowed"));
}

TEST_F(CddbFixture, RepliesNeverOutgrowTheirBuffer) {
  const std::string longLine = "200 " + std::string(20000, 'x') + "\r\n";
  const FakeCddbServer::Handler normal = Scripted("", "");
  // The lambda holds references to longLine and normal. Both are declared before the server and so
  // are destroyed after it.
  FakeCddbServer server(kBanner, [&](const std::string& line) { return line == "stat" ? longLine : normal(line); });
  UseServer(server.Port());
  int socket = -1;
  ASSERT_EQ(CddbConnect(&socket), 1);
  char buffer[64] = "stat\n";
  // The reply overwrites the command in the same buffer. Of the 20006 bytes sent, 63 are kept and
  // the last place goes to the terminator.
  EXPECT_EQ(CddbSendLine(socket, buffer, sizeof buffer), 63);
  EXPECT_EQ(buffer[63], '\0');
  EXPECT_EQ(std::string(buffer, 6), "200 xx");
  // A text that fills its buffer without a terminator is not sent.
  char full[4] = {'q', 'u', 'i', 't'};
  EXPECT_EQ(CddbSendLine(socket, full, sizeof full), 0);
  CddbQuit(socket, 0);
}

TEST_F(CddbFixture, NoConnectionWithoutAServerOrWithLookupsOff) {
  hmtest::LogCapture log;
  {
    FakeCddbServer server(kBanner, Scripted("202 No match\r\n", ""));
    TQVCddbSettings s;  // lookups are off by default
    s.FServer = "127.0.0.1";
    s.FPort = server.Port();
    CddbSetSettings(s);
    CddbLookup();
    EXPECT_TRUE(log.Contains("cddb: lookups are switched off"));
    EXPECT_FALSE(server.Connected());
  }
  // The inner block ends the server's life but keeps its port number, which gives a port where
  // nothing is expected to listen.
  int closedPort;
  {
    FakeCddbServer server(kBanner, nullptr);
    closedPort = server.Port();
  }
  UseServer(closedPort, 1000);
  int socket = -1;
  EXPECT_EQ(CddbConnect(&socket), 0);
  EXPECT_TRUE(log.Contains("cddb error: connect failed"));
  TQVCddbSettings s = CddbGetSettings();
  // Only the server name changes; the rest stays as UseServer left it. The new log text tells this
  // failure apart from the refused connection before it, since one capture spans the whole test.
  s.FServer = "";
  CddbSetSettings(s);
  EXPECT_EQ(CddbConnect(&socket), 0);
  EXPECT_TRUE(log.Contains("cddb error: freedb ip not found"));
}

TEST(Cddb, FindField) {
  const char* reply = "210 rock 0501a202 entry\r\nDTITLE=Ann / Songs\r\nDYEAR=\r\nTTITLE0=First\nTTITLE1=Second";
  const struct {
    const char* name;
    int found;
    const char* value;
  } cases[] = {{"DTITLE", 1, "Ann / Songs"}, {"DYEAR", 1, ""},       {"TTITLE0", 1, "First"},
               {"TTITLE1", 1, "Second"},     {"DGENRE", 0, ""},     {"Second", 1, ""}};
  for (const auto& c : cases) {
    // The junk shows that the output is written in each case: a missing field must leave an empty
    // string, not the old content.
    char out[64] = "junk";
    EXPECT_EQ(CddbFindField(reply, c.name, out, sizeof out), c.found) << c.name;
    EXPECT_STREQ(out, c.value) << c.name;
  }
  char small[4];
  // A value too long for the buffer is cut and still reported as found: four bytes hold Ann and
  // the terminator.
  EXPECT_EQ(CddbFindField(reply, "DTITLE", small, sizeof small), 1);
  EXPECT_STREQ(small, "Ann");
}
