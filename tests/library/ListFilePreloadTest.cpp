#include "library/ListFilePreload.h"

#include <gtest/gtest.h>

#include <string>

#include "library/CQVAbstractList.h"
#include "library/MediaFixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using hmtest::TempFolder;
using hmtest::Utf8;
using hmtest::Wx;

namespace {

std::string ListFile(const std::string& songs) {
  return "<?xml version=\"1.0\"?>\n<list version=\"100\" imgfile=\"i.png\" overrideduration=\"120\">\n" + songs +
         "</list>\n";
}

}  // namespace

// A list loaded from a file read ahead is the list a plain load gives; a
// damaged file is set aside only when its list loads; a file read ahead is
// taken once (a later load reads the file again), and one never read ahead
// or never taken costs nothing.
TEST(ListFilePreload, ListsReadAheadAreTheListsAPlainLoadGives) {
  TempFolder folder;
  const std::string good = folder / "good.zrl";
  const std::string bad = folder / "bad.zrl";
  const std::string other = folder / "other.zrl";
  TempFolder::WriteFile(good, ListFile("<song titl=\"A &amp; B\" fnam=\"/m/a.mp3\" highlight=\"2\"/>\n"
                                       "<song titl=\"C\" genr=\"Rock\" singer=\"Ann\"/>\n"));
  TempFolder::WriteFile(bad, "this is not XML");
  TempFolder::WriteFile(other, ListFile("<song titl=\"D\"/>\n"));
  TempFolder::WriteFile(folder / "untaken.zrl", ListFile("<song titl=\"E\"/>\n"));
  CQVAbstractList plain;
  ASSERT_EQ(plain.LoadListContents(Wx(good), 1), 1);

  StartListFilePreload({good, bad, good, folder / "untaken.zrl"});
  CQVAbstractList ahead;
  ASSERT_EQ(ahead.LoadListContents(Wx(good), 1), 1);
  EXPECT_EQ(ahead.SaveListContentsToMemory(), plain.SaveListContentsToMemory());
  EXPECT_EQ(Utf8(ahead.GetElement(1)->GetSinger()), "Ann");

  TempFolder::WriteFile(good, ListFile("<song titl=\"new\"/>\n"));
  CQVAbstractList again;
  ASSERT_EQ(again.LoadListContents(Wx(good), 1), 1);
  ASSERT_EQ(again.GetCount(), 1);
  EXPECT_EQ(Utf8(again.GetElement(0)->GetText(kColumnTitle)), "new");

  EXPECT_EQ(TempFolder::ReadFile(bad), "this is not XML");
  {
    hmtest::LogCapture log;
    CQVAbstractList broken;
    EXPECT_EQ(broken.LoadListContents(Wx(bad), 1), 0);
    EXPECT_TRUE(log.Contains("XML not parsed successfully"));
  }
  EXPECT_EQ(TempFolder::ReadFile(bad), "");  // set aside

  CQVAbstractList notAhead;
  ASSERT_EQ(notAhead.LoadListContents(Wx(other), 1), 1);
  EXPECT_EQ(Utf8(notAhead.GetElement(0)->GetText(kColumnTitle)), "D");
  EndListFilePreload();
  EndListFilePreload();
}
