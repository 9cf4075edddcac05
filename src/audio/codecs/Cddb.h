#pragma once
// Lookup of the audio CD in g_cdToc on a server speaking the CDDB protocol.
// The answers only reach the log. Lookups are off unless the setting
// "CddbLookup" switches them on. Every wait has a time-out and every reply
// is copied into a bounded buffer.
#include <string>

constexpr const char* kCddbLookupSetting = "CddbLookup";  // integer, 0 by default: no lookups
constexpr const char* kCddbServerSetting = "CddbServer";  // text: the server's host name
constexpr const char* kCddbDefaultServer = "gnudb.gnudb.org";
constexpr int kCddbPort = 8880;

struct TQVCddbSettings {
  int FEnabled = 0;
  std::string FServer = kCddbDefaultServer;
  int FPort = kCddbPort;
  int FTimeoutMs = 5000;  // connect, and each whole reply
};
void CddbSetSettings(const TQVCddbSettings& settings);
TQVCddbSettings CddbGetSettings();

// Connects, checks the banner, says hello (with the fixed placeholders
// "user" and "localhost", never the user's own names) and asks for protocol
// level 6. 1 and the socket, or 0 (logged).
int CddbConnect(int* socketOut);
// Sends the text in buffer and receives the reply into it: at most size - 1
// bytes, until a whole reply (for replies with more lines, up to the line
// "."), the peer closes or the time-out passes. The reply's length; 0 when
// the text could not be sent whole.
int CddbSendLine(int socket, char* buffer, int size);
// With sendQuit the "quit" command first; then closes. Nothing for -1.
void CddbQuit(int socket, int sendQuit);
// The text after "<name>=" up to the line end, at most outSize - 1 bytes;
// 1 when name occurs, else 0 and out empty.
int CddbFindField(const char* reply, const char* name, char* out, int outSize);
// Queries the server for g_cdToc's disc and logs the titles of a match.
void CddbLookup();
