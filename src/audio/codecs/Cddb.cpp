/*
 * Runs one CDDB conversation at a time over a TCP socket, from connection to logged titles.
 * CddbLookup formats the query from the current disc table, connects, turns the query reply into a
 * read command and picks fields out of the entry that comes back. Commands and replies share one
 * buffer: CddbSendLine sends its text and then overwrites it with the answer, so callers judge
 * success by the status code now at its start. Settings are copied under a lock, which is never
 * held during network waits.
 */
#include "audio/codecs/Cddb.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/codecs/AudioCd.h"
#include "common/DebugLog.h"
#include "platform/Socket.h"

namespace {

std::mutex g_settingsLock;
TQVCddbSettings g_settings;

constexpr int kBannerBytes = 8192;
constexpr int kQueryReplyBytes = 4096;
constexpr int kReadReplyBytes = 16384;
constexpr int kChunkBytes = 1024;

// The line without its line end, for the log.
std::string Trimmed(const char* text) {
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// A reply is whole at its first line end, or, for the codes x1x that announce
// more lines, at the line holding a single ".".
bool IsWholeReply(const char* reply, int length) {
  // Without a line end even the status code may be incomplete, so reading goes on.
  if (!std::memchr(reply, '\n', static_cast<std::size_t>(length))) return false;
  // The second digit decides: "200 ...\n" is complete at once, while "210 ...\n" still waits for
  // its closing dot line.
  if (length < 3 || reply[1] != '1') return true;
  const std::string_view r(reply, static_cast<std::size_t>(length));
  return r.ends_with("\n.\n") || r.ends_with("\n.\r\n");
}

int ReceiveReply(int socket, char* buffer, int size, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers the whole reply. If 1200 of 5000 ms are used up, the next receive may wait
  // 3800, so a server sending byte by byte cannot prolong the wait.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int used = 0;
  buffer[0] = '\0';
  // The last byte is kept for the terminator, which is rewritten after each chunk so the buffer is
  // a valid string at every exit.
  while (used < size - 1) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    const int chunk = std::min(size - 1 - used, kChunkBytes);
    const long n = platform::SocketReceive(socket, buffer + used, static_cast<std::size_t>(chunk),
                                           static_cast<int>(left));
    if (n <= 0) break;
    used += static_cast<int>(n);
    buffer[used] = '\0';
    if (IsWholeReply(buffer, used)) break;
  }
  // After a time-out or a closed connection this is the length of the partial reply, or 0 if
  // nothing came.
  return used;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The read command for a query reply, or empty. A command never spans more
// than one line, whatever the server sent.
std::string ReadCommand(const char* reply, const std::string& discId) {
  std::string command;
  if (StartsWith(reply, "200")) {
    // Skips the code and its blank. From "200 rock 0200c601 Some Title" this leaves "rock 0200c601
    // Some Title"; the id is found at 5, and the cut at 5 + 8 keeps category and id.
    const std::string rest = std::strlen(reply) > 4 ? reply + 4 : "";
    const std::size_t at = rest.find(discId);
    if (at != std::string::npos) command = "cddb read " + rest.substr(0, at + 8);
  } else if (StartsWith(reply, "210") || StartsWith(reply, "211")) {
    const char* end = std::strpbrk(reply, "\r\n");
    if (!end) return {};
    // Steps over the status line, whichever line end it has, to the first match listed; later
    // matches are not considered.
    end += (end[0] == '\r' && end[1] == '\n') ? 2 : 1;
    command = std::string("cddb read ") + end;
    std::size_t blanks = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
      // In "cddb read rock 0200c601 Some Title" the fourth blank follows the id, so the title is
      // dropped there.
      if (command[i] == ' ' && ++blanks == 4) {
        command.resize(i);
        break;
      }
    }
  }
  // With fewer than four blanks in the first match, the text could run on into the following
  // lines; this cut keeps the command to one line.
  const std::size_t lineEnd = command.find_first_of("\r\n");
  if (lineEnd != std::string::npos) command.resize(lineEnd);
  return command;
}

// Copies text into a buffer of size bytes (cut to fit) and sends it.
int SendText(int socket, const std::string& text, std::vector<char>& buffer) {
  // Leaves room for the terminator, without which CddbSendLine would refuse the buffer.
  const std::size_t n = std::min(text.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = '\0';
  return CddbSendLine(socket, buffer.data(), static_cast<int>(buffer.size()));
}

}  // namespace

void CddbSetSettings(const TQVCddbSettings& settings) {
  const std::lock_guard<std::mutex> hold(g_settingsLock);
  g_settings = settings;
}

TQVCddbSettings CddbGetSettings() {
  const std::lock_guard<std::mutex> hold(g_settingsLock);
  return g_settings;
}

int CddbConnect(int* socketOut) {
  const TQVCddbSettings settings = CddbGetSettings();
  // Set before anything can fail, so the caller holds no stale socket after a 0.
  if (socketOut) *socketOut = platform::kNoSocket;
  const int s = platform::TcpSocketCreate();
  if (s < 0) {
    DebugLog("cddb error: socket was not created ok");
    return 0;
  }
  uint32_t address = 0;
  if (!platform::TcpResolve(settings.FServer.c_str(), &address)) {
    platform::SocketClose(s);
    DebugLog("cddb error: freedb ip not found");
    return 0;
  }
  if (!platform::TcpConnectSocket(s, address, settings.FPort, settings.FTimeoutMs)) {
    platform::SocketClose(s);
    DebugLog("cddb error: connect failed");
    return 0;
  }
  std::vector<char> buffer(kBannerBytes);
  ReceiveReply(s, buffer.data(), kBannerBytes, settings.FTimeoutMs);
  // Comparing two characters accepts both 200 and 201. A time-out leaves the buffer empty and
  // fails here too.
  if (!StartsWith(buffer.data(), "20")) {
    DebugLog("cddb server error: no connections allowed");
    // Closes without sending "quit", since the session was never accepted.
    CddbQuit(s, 0);
    return 0;
  }
  DebugLog("%s", Trimmed(buffer.data()).c_str());
  // Overwrites the banner, which therefore had to be checked and logged first.
  SendText(s, "cddb hello user localhost halvorsmere 1.0\n", buffer);
  if (!StartsWith(buffer.data(), "20")) {
    DebugLog("cddb error: hello not ok");
    CddbQuit(s, 0);
    return 0;
  }
  SendText(s, "proto 6\n", buffer);
  if (!StartsWith(buffer.data(), "20")) {
    DebugLog("cddb error: proto 6 not ok");
    CddbQuit(s, 0);
    return 0;
  }
  DebugLog("cddb: connection made ok");
  // From here the caller owns the socket and must end it with CddbQuit.
  if (socketOut) *socketOut = s;
  return 1;
}

int CddbSendLine(int socket, char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  const std::size_t length = strnlen(buffer, static_cast<std::size_t>(size));
  const int timeoutMs = CddbGetSettings().FTimeoutMs;
  // A length equal to size means no terminator was found within the buffer, so nothing is sent.
  if (length >= static_cast<std::size_t>(size) ||
      platform::SocketSend(socket, buffer, length, timeoutMs) != static_cast<long>(length)) {
    DebugLog("cddb error: send() sent a different number of bytes than expected");
    // Emptied so that a caller testing the status code does not mistake its own command for a
    // reply.
    buffer[0] = '\0';
    return 0;
  }
  // Logged now because the reply is about to replace the text.
  DebugLog("%s", Trimmed(buffer).c_str());
  const int received = ReceiveReply(socket, buffer, size, timeoutMs);
  DebugLog("%s", Trimmed(buffer).c_str());
  return received;
}

void CddbQuit(int socket, int sendQuit) {
  if (socket < 0) return;
  if (sendQuit) {
    // Writable and larger than the command because the server's goodbye is received into it.
    char quit[256] = "quit\n";
    CddbSendLine(socket, quit, sizeof quit);
  }
  platform::SocketShutdownSend(socket);
  platform::SocketClose(socket);
  DebugLog("cddb: connection closed ok");
}

int CddbFindField(const char* reply, const char* name, char* out, int outSize) {
  if (!out || outSize < 1) return 0;
  out[0] = '\0';
  if (!reply || !name || !name[0]) return 0;
  // Takes the first occurrence: "DYEAR" in "DYEAR=1994\r\n" yields "1994".
  const char* at = std::strstr(reply, name);
  if (!at) return 0;
  const char* value = at + std::strlen(name);
  // The test keeps the pointer from passing the terminator when the reply ends right after the
  // name.
  if (*value) ++value;  // the "="
  int n = 0;
  while (value[n] && value[n] != '\r' && value[n] != '\n' && n < outSize - 1) {
    out[n] = value[n];
    ++n;
  }
  out[n] = '\0';
  return 1;
}

void CddbLookup() {
  if (!CddbGetSettings().FEnabled) {
    DebugLog("cddb: lookups are switched off");
    return;
  }
  std::string discId;
  std::string query;
  int n = 0;
  // Uses the table as it stands; the drive is not read here, so ReadCdToc must have filled it
  // before.
  if (!FormatCddbQuery(&discId, &query, &n)) {
    DebugLog("cddb error: no CD table of contents");
    return;
  }
  DebugLog("cddb: disc id %s", discId.c_str());
  int socket = platform::kNoSocket;
  if (!CddbConnect(&socket)) return;

  std::vector<char> reply(kQueryReplyBytes);
  SendText(socket, query, reply);
  // Stays empty when the server reports no match, which skips straight to closing the connection.
  const std::string command = ReadCommand(reply.data(), discId);
  if (!command.empty()) {
    std::vector<char> entry(kReadReplyBytes);
    SendText(socket, command + "\n", entry);
    if (StartsWith(entry.data(), "210")) {
      char value[1024];
      for (const char* field : {"DTITLE", "DYEAR", "DGENRE"}) {
        // A missing field leaves value empty, so an empty line is logged rather than the previous
        // field's text.
        CddbFindField(entry.data(), field, value, sizeof value);
        DebugLog("%s", value);
      }
      for (int i = 0; i < n; ++i) {
        char field[32];
        // Titles are numbered from 0, so the first track is TTITLE0 and the last TTITLE(n-1).
        std::snprintf(field, sizeof field, "TTITLE%d", i);
        CddbFindField(entry.data(), field, value, sizeof value);
        DebugLog("%s", value);
      }
    }
  }
  CddbQuit(socket, 1);
}
