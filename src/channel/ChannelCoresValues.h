#pragma once
// The values of the cores file that the command server and the scheduler
// requests need: the shared token, the scheduler's host and the folders that
// remote commands may name files under. The cores file reader sets them once
// it has read the file; until then the token is empty (none asked for),
// the host is "localhost" and no folder is allowed. Set on the GUI thread,
// read from any thread (copies are handed out under a lock).
#include <string>
#include <vector>

struct TChannelCoresValues {
  std::string sharedToken;
  std::string schedulerHost = "localhost";
  std::vector<std::string> mediaRoots;
  // Zone n's documents are served on schedulerBasePort + n; mailslot
  // messages go to 127.0.0.1:mailslotPort.
  int schedulerBasePort = 1000;
  int mailslotPort = 3002;
  // The command server's port; 0 leaves it unstarted (the standard edition).
  int commandServerPort = 0;
};

void SetChannelCoresValues(const TChannelCoresValues& values);
TChannelCoresValues GetChannelCoresValues();

// 1 when path is a full path naming an existing regular file inside one of
// the media roots (both resolved, so ".." and links cannot lead out of a
// root; a relative path is refused, never looked up in the current folder).
int IsInsideMediaRoots(const std::string& path);
