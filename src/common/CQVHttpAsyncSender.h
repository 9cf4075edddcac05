#pragma once
// Posts URLs from a background worker, one process-wide queue. Any thread may
// queue a URL; the worker posts each with an empty text/plain body and drops
// the reply.
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "common/QVThread.h"

constexpr int kHttpSenderPeriodMs = 39;
constexpr int kHttpSenderReplySize = 8192;
// Limits of a queued URL: after an optional leading "http://", and of its
// host, port text and path.
constexpr int kHttpUrlMaxLength = 1023;
constexpr int kHttpUrlMaxHost = 127;
constexpr int kHttpUrlMaxPortText = 15;
constexpr int kHttpUrlMaxPath = 511;

// Splits "[http://]host[:port][/path]" into its parts: port 80 when missing or
// below 1, path "/" when there is none. 0 (outputs undefined) for a null URL
// or one over the limits above. host and path hold the maximum plus one byte.
int SplitHttpUrl(const char* url, char* host, int* port, char* path);

class CQVHttpAsyncSender {
 public:
  // The one sender, created (and its worker started) on the first call.
  static CQVHttpAsyncSender* GetInstance();
  ~CQVHttpAsyncSender();
  CQVHttpAsyncSender(const CQVHttpAsyncSender&) = delete;
  CQVHttpAsyncSender& operator=(const CQVHttpAsyncSender&) = delete;

  // Queues a copy of url; wake makes the worker post it at once, else it
  // does within one period.
  void PostURL(const char* url, int wake);
  // Posts url now on the calling thread; true when the server answered 2xx.
  bool SendURLNow(const char* url);

 private:
  explicit CQVHttpAsyncSender(int periodMs);
  static int ProcessQueueCallback(void* self);
  void ProcessQueue();
  // Posts one URL, the reply going to reply (kHttpSenderReplySize bytes);
  // logs a failure. 1 when the exchange took place.
  static int PostOne(const char* url, char* reply);

  std::mutex FQueueLock;
  std::deque<std::string> FQueue;
  std::unique_ptr<char[]> FReply;  // used by the worker alone
  QVPeriodicThread FWorker;
};
