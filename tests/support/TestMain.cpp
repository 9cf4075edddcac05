// The main of every test program: GoogleTest, headless.
#include <gtest/gtest.h>

#include "support/TestArgs.h"

// Sanitizer builds: the desktop libraries beneath the toolkit keep
// process-lifetime caches and race in their own start-up threads; neither is
// ours to fix. The runtimes ask for these hooks at start-up, so they live in
// the one file every test program links.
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

extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libfontconfig.so\n"
         "called_from_lib:libpango-1.0.so\n"
         "called_from_lib:libpangoft2-1.0.so\n"
         "called_from_lib:libgio-2.0.so\n"
         "called_from_lib:libdbus-1.so\n"
         "race:libfontconfig.so\n"
         "race:libglib-2.0.so\n"
         "race:libgio-2.0.so\n"
         "race:libgtk-3.so\n"
         "race:libgdk-3.so\n"
         // glib's own reader/writer locks (type registration under Pango)
         // look misused and out of order to the runtime, which cannot see
         // inside the uninstrumented library.
         "mutex:libglib-2.0.so\n"
         "deadlock:libglib-2.0.so\n"
         "deadlock:libgobject-2.0.so\n";
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  hmtest::SetProgramName(argc > 0 ? argv[0] : "hm-tests");
  return RUN_ALL_TESTS();
}
