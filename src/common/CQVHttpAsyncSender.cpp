/*
 * Posts URLs in order of arrival from one background worker. PostURL appends to a locked queue,
 * and the worker's periodic run, or an early wake, empties it one URL at a time. SplitHttpUrl cuts
 * a URL into the host, port and path that HttpPost takes. SendURLNow goes round the queue and
 * posts on the caller's thread.
 */
#include "common/CQVHttpAsyncSender.h"

#include <cstdlib>
#include <cstring>

#include "common/DebugLog.h"
#include "common/HttpClient.h"

namespace {
constexpr char kScheme[] = "http://";
}  // namespace

int SplitHttpUrl(const char* url, char* host, int* port, char* path) {
  if (!url || !host || !port || !path) return 0;
  if (std::strncmp(url, kScheme, sizeof kScheme - 1) == 0) url += sizeof kScheme - 1;
  const std::size_t length = std::strlen(url);
  if (length > kHttpUrlMaxLength) return 0;
  const char* slash = std::strchr(url, '/');
  // For "localhost:8080/a/b" the length is 18, hostPart 14, hostLength 9, portLength 4 and
  // pathLength 4. The colon is looked for before the slash only, so one inside the path is not
  // taken for a port.
  const std::size_t hostPart = slash ? static_cast<std::size_t>(slash - url) : length;
  const void* colon = std::memchr(url, ':', hostPart);
  const std::size_t hostLength = colon ? static_cast<std::size_t>(static_cast<const char*>(colon) - url)
                                       : hostPart;
  const std::size_t portLength = colon ? hostPart - hostLength - 1 : 0;
  const std::size_t pathLength = slash ? length - hostPart : 0;
  if (hostLength > kHttpUrlMaxHost || portLength > kHttpUrlMaxPortText ||
      pathLength > kHttpUrlMaxPath) {
    return 0;
  }
  std::memcpy(host, url, hostLength);
  host[hostLength] = '\0';
  char portText[kHttpUrlMaxPortText + 1];
  std::memcpy(portText, url + hostLength + 1, colon ? portLength : 0);
  portText[colon ? portLength : 0] = '\0';
  *port = std::atoi(portText);
  if (*port < 1) *port = 80;
  // An empty request path is not valid HTTP: post to the root instead.
  if (slash) {
    std::memcpy(path, slash, pathLength + 1);
  } else {
    std::strcpy(path, "/");
  }
  return 1;
}

CQVHttpAsyncSender* CQVHttpAsyncSender::GetInstance() {
  // Lives as long as the process: its worker may still be posting at exit.
  static CQVHttpAsyncSender* const instance = new CQVHttpAsyncSender(kHttpSenderPeriodMs);
  return instance;
}

CQVHttpAsyncSender::CQVHttpAsyncSender(int periodMs)
    : FReply(new char[kHttpSenderReplySize]) {
  FReply[0] = '\0';
  FWorker.Start(&CQVHttpAsyncSender::ProcessQueueCallback, this, kIdlePriority, periodMs);
}

CQVHttpAsyncSender::~CQVHttpAsyncSender() { FWorker.Stop(); }

void CQVHttpAsyncSender::PostURL(const char* url, int wake) {
  if (!url) return;
  {
    std::lock_guard<std::mutex> hold(FQueueLock);
    FQueue.emplace_back(url);
  }
  if (wake) FWorker.Wake();
}

bool CQVHttpAsyncSender::SendURLNow(const char* url) {
  if (!url) return false;
  // A buffer of its own, since FReply belongs to the worker, which may be posting at the same
  // moment.
  std::unique_ptr<char[]> reply(new char[kHttpSenderReplySize]);
  return PostOne(url, reply.get()) == 1 && std::strcmp(reply.get(), "error") != 0;
}

int CQVHttpAsyncSender::ProcessQueueCallback(void* self) {
  static_cast<CQVHttpAsyncSender*>(self)->ProcessQueue();
  return 0;
}

// The lock covers just the taking of one URL, so a caller queuing another does not wait for a post
// to finish. A URL that fails is logged and not queued again.
void CQVHttpAsyncSender::ProcessQueue() {
  for (;;) {
    std::string url;
    {
      std::lock_guard<std::mutex> hold(FQueueLock);
      if (FQueue.empty()) return;
      url = std::move(FQueue.front());
      FQueue.pop_front();
    }
    PostOne(url.c_str(), FReply.get());
  }
}

int CQVHttpAsyncSender::PostOne(const char* url, char* reply) {
  char host[kHttpUrlMaxHost + 1];
  char path[kHttpUrlMaxPath + 1];
  int port = 80;
  // The buffer also carries the request body to HttpPost, so emptying it makes the body empty.
  reply[0] = '\0';
  if (!SplitHttpUrl(url, host, &port, path) ||
      HttpPost(host, port, path, reply, kHttpSenderReplySize, 1) == 0) {
    DebugLog("error http:'%s'", url);
    return 0;
  }
  return 1;
}
