// The main of every test program: GoogleTest, headless.
#include <gtest/gtest.h>

#include "support/TestArgs.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  hmtest::SetProgramName(argc > 0 ? argv[0] : "hm-tests");
  return RUN_ALL_TESTS();
}
