// The main of every test program: GoogleTest, headless.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/TestArgs.h"
#include "support/ThreadRefusal.h"

// Sanitizer builds: the desktop libraries beneath the toolkit keep
// process-lifetime caches; they are not ours to fix. The runtimes ask for these
// hooks at start-up, so they live in the one file every test program links.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n"
         "leak:libcairo.so\n"
         "leak:libdbus-1.so\n";
}

// ThreadSanitizer: the suppressions for the desktop libraries (each with its
// reason) are in one file of the source tree, and the first report ends the
// program with a failure. The lock-order checker is off: GIO takes its
// URI-scheme lock again on the thread that holds it while GTK starts, which
// stops the runtime with an internal CHECK before any test runs. TSAN_OPTIONS
// overrides each of these.
extern "C" const char* __tsan_default_options() {
  return "suppressions=" HM_SOURCE_DIR "/tests/tsan.supp halt_on_error=1 exitcode=66 detect_deadlocks=0";
}

int main(int argc, char** argv) {
  if (std::getenv("HM_TEST_STARTS_NO_THREAD") && !hmtest::RefuseThreadsFromNowOn()) {
    std::fprintf(stderr, "HM_TEST_STARTS_NO_THREAD: thread creation could not be refused\n");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  hmtest::SetProgramName(argc > 0 ? argv[0] : "hm-tests");
  return RUN_ALL_TESTS();
}
