// The refusal that keeps the "starts-no-thread" label true: in a process that
// refuses threads, starting one fails and starting a process still works.
#include "support/ThreadRefusal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

TEST(ThreadRefusal, AThreadIsRefusedAndAProcessStillStarts) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!hmtest::RefuseThreadsFromNowOn()) _exit(10);
    try {
      std::thread thread([] {});
      thread.join();
      _exit(11);  // the thread started
    } catch (const std::system_error&) {
    }
    _exit(std::system("true") == 0 ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no refusal, 11: a thread started, 12: no process started";
}

}  // namespace
