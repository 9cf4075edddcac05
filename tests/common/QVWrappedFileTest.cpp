/*
 * Opens one file twice, once with the lh:/ prefix and once by its bare path: position 0 is the
 * first payload byte in the first case and the first header byte in the second. After Close, reads
 * and seeks fail.
 */
#include "common/QVWrappedFile.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>

#include "support/TempFolder.h"

using hmtest::TempFolder;

TEST(QVWrappedFile, WrappedPathsCountFromThePayload) {
  TempFolder dir;
  const std::string path = dir / "clip.bin";
  TempFolder::WriteFile(path, std::string(QVWrappedFile::kHeaderSize, 'H') + "payload");

  QVWrappedFile file;
  ASSERT_EQ(file.Open(wxString::FromUTF8(("lh:/" + path).c_str()), "rb"), 1);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, 1, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "pay");
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_EQ(file.Seek(1, SEEK_SET), 0);
  EXPECT_EQ(file.Read(buffer, 1, 1), 1u);
  EXPECT_EQ(buffer[0], 'a');
  // The payload has 7 bytes, so 2 before its end is position 5 and the later read of 8 gets just
  // 2.
  EXPECT_EQ(file.Seek(-2, SEEK_END), 0);
  EXPECT_EQ(file.Tell(), 5);
  EXPECT_EQ(file.Seek(-1, SEEK_SET), -1);  // the header is out of reach
  EXPECT_EQ(file.Seek(-100, SEEK_CUR), -1);
  EXPECT_EQ(file.Tell(), 5);
  EXPECT_EQ(file.Read(buffer, 1, 8), 2u);
  EXPECT_EQ(file.Eof(), 1);

  ASSERT_EQ(file.Open(wxString::FromUTF8(path.c_str()), "rb"), 1);
  EXPECT_EQ(file.Read(buffer, 1, 1), 1u);
  EXPECT_EQ(buffer[0], 'H');
  EXPECT_EQ(file.Tell(), 1);

  file.Close();
  EXPECT_EQ(file.Read(buffer, 1, 1), 0u);
  EXPECT_EQ(file.Write(buffer, 1, 1), 0u);
  EXPECT_EQ(file.Tell(), 0);
  EXPECT_EQ(file.Eof(), 1);
  EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
}
