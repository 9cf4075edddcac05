/*
 * Checks that a notice can be worded on several threads while its text is being replaced on
 * another. Three savers format the same notice over and over as the main thread switches its
 * wording 2000 times.
 */
#include "common/FileNoticeTexts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Savers on worker threads word their notices while the GUI thread reads a
// language file that replaces the words.
TEST(FileNoticeTexts, WorkersWordNoticesWhileALanguageFileIsRead) {
  ResetFileNoticeTexts();
  const char* name = GetFileNoticeTextName(TQVFileNoticeText::kNotSaved);
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < 3; ++t) {
    savers.emplace_back([&] {
      while (!stop.load()) {
        const wxString text = FormatFileNotice(TQVFileNoticeText::kNotSaved, {"f", "full"});
        // Both complete wordings are right at any moment; what counts as odd is anything else,
        // such as a mixture of the two.
        if (text != "'f' could not be saved (full). The previous file was kept." &&
            text != "f: nicht gespeichert (full)")
          odd.fetch_add(1);
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(SetFileNoticeText(name, i % 2 ? wxString("%s: nicht gespeichert (%s)") : wxString()), 1);
  }
  stop.store(true);
  // The savers must have ended before their count is judged and before the texts are reset.
  for (std::thread& saver : savers) saver.join();
  EXPECT_EQ(odd.load(), 0);
  EXPECT_EQ(SetFileNoticeText("txt_no_such_notice", "x"), 0);
  ResetFileNoticeTexts();
}

}  // namespace
