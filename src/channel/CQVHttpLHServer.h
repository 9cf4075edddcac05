#pragma once
// The venue edition's command server: "/mailslot" requests of the scheduling
// service and "/playnow" become GUI-sync requests (GuiSyncQueue.h), which the
// GUI thread carries out; the client gets a short text/plain answer at once.
// A request that a web page could send (Origin or Referer header, a Host that
// is not the loopback) is refused, and when the cores file gives a shared
// token the request must carry it as the "token" parameter. HandleRequest and
// ExecuteLHServerCommand run on the server's worker thread only.
#include <string>
#include <vector>

#include "common/CQVHttpSimpleServer.h"

struct TLHServerParameter {
  std::string name;
  std::string value;
};

class CQVHttpLHServer : public CQVHttpSimpleServer {
 public:
  static constexpr int kMaxParameters = 16;
  static constexpr int kMaxParameterLength = 255;

  CQVHttpLHServer() = default;
  ~CQVHttpLHServer() override;

 protected:
  void HandleRequest(const char* path, int kind) override;
  // A POST of "/stopServer" stops the server only when it passes the same
  // checks as a command (the token as its "token" parameter).
  int IsStopRequest(const char* path) override;
};

// The answer a request gets, apart from the HTTP header: header is the request
// text (for the Origin, Referer and Host checks), path the raw request path.
// Sets *status to 200, or 403 for a refused request.
std::string AnswerLHServerRequest(const char* header, const char* path, int kind, int* status);

// Runs one command (names lower-cased here); appends to answer; 1 or 0.
int ExecuteLHServerCommand(std::string commandPath, std::vector<TLHServerParameter> parameters,
                           std::string& answer);
