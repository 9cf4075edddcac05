// The lists' random engine: an installed, seeded engine makes the shuffle
// repeatable; the pick is uniform over every index.
#include "library/ListRandom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/CQVAbstractList.h"

namespace {

// Builds eight rows titled t0 to t7 and returns their titles in shuffled order, so the seed alone
// decides the result.
std::vector<std::string> ShuffledOrder(unsigned seed) {
  ListRandomEngine engine(seed);
  SetListRandomEngine(&engine);
  CQVAbstractList list;
  for (int i = 0; i < 8; ++i) {
    wxString columns[kListColumnCount];
    columns[kColumnTitle] = wxString::Format("t%d", i);
    list.InsertElementFromFields(columns, -1, -1, -1, -1, 0, 0, wxString(), -1, nullptr, wxString());
  }
  list.Shuffle();
  // The engine is a local installed by address, so it is uninstalled before the function returns
  // and the pointer would dangle.
  SetListRandomEngine(nullptr);
  std::vector<std::string> order;
  for (int i = 0; i < list.GetCount(); ++i) order.push_back(list.GetElement(i)->GetText(kColumnTitle).utf8_string());
  return order;
}

TEST(ListRandom, SeededEngineRepeatsTheShuffle) {
  const std::vector<std::string> first = ShuffledOrder(99);
  EXPECT_EQ(first, ShuffledOrder(99));
  EXPECT_NE(first, ShuffledOrder(100));
  EXPECT_EQ(first.size(), 8u);
}

TEST(ListRandom, PickCoversEveryIndexEvenly) {
  ListRandomEngine engine(5);
  SetListRandomEngine(&engine);
  int counts[3] = {};
  for (int i = 0; i < 3000; ++i) ++counts[PickListIndex(3)];
  SetListRandomEngine(nullptr);
  // With 3000 picks over three indexes, each expects 1000 with a standard deviation near 26, so a
  // margin of 120 leaves chance almost no room.
  for (int count : counts) EXPECT_NEAR(count, 1000, 120);
  EXPECT_EQ(PickListIndex(0), 0);
  EXPECT_EQ(PickListIndex(-4), 0);
}

}  // namespace
