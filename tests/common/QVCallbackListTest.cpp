/*
 * Checks a list of callback and user pointer pairs by the text its callbacks write. First and
 * Second append their digit and then the user string to g_calls, so one string shows which pairs
 * ran, with which argument and in what order. The tests that call the list clear g_calls before
 * CallAll and compare it afterwards.
 */
#include "common/QVCallbackList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_calls;
void First(void* user) { g_calls += std::string("1") + static_cast<const char*>(user); }
void Second(void* user) { g_calls += std::string("2") + static_cast<const char*>(user); }

}  // namespace

TEST(QVCallbackList, CallsPairsInOrderAndRemovesTheFirstMatch) {
  QVCallbackList list("deck", 7);
  EXPECT_STREQ(list.GetName(), "deck");
  EXPECT_EQ(list.GetId(), 7);
  list.SetId(9);
  EXPECT_EQ(list.GetId(), 9);

  // The same function goes in twice with different user pointers, so Remove(&First) below has two
  // candidates; it takes "1a" and leaves "1c".
  list.Add(&First, const_cast<char*>("a"));
  list.Add(&Second, const_cast<char*>("b"));
  list.Add(&First, const_cast<char*>("c"));
  EXPECT_EQ(list.GetCount(), 3);
  g_calls.clear();
  list.CallAll();
  EXPECT_EQ(g_calls, "1a2b1c");

  list.Remove(&First);
  EXPECT_EQ(list.GetCount(), 2);
  g_calls.clear();
  list.CallAll();
  EXPECT_EQ(g_calls, "2b1c");

  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  g_calls.clear();
  list.CallAll();
  EXPECT_EQ(g_calls, "");
}

TEST(QVCallbackList, NameIsCutAt127BytesOnACharacterBoundary) {
  const std::string ascii(200, 'n');
  EXPECT_EQ(std::string(QVCallbackList(ascii.c_str(), 0).GetName()), std::string(127, 'n'));
  // 126 ASCII bytes and a two-byte character: the character does not fit.
  const std::string wide = std::string(126, 'n') + "\xC3\xA9";
  EXPECT_EQ(std::string(QVCallbackList(wide.c_str(), 0).GetName()), std::string(126, 'n'));
  EXPECT_STREQ(QVCallbackList(nullptr, 0).GetName(), "");
}

TEST(QVCallbackList, ACallbackMayChangeTheListWhileItIsCalled) {
  // The lambda captures nothing, so that it converts to a plain function pointer; it reaches the
  // list through this static.
  static QVCallbackList* s_list;
  QVCallbackList list("self", 0);
  s_list = &list;
  g_calls.clear();
  list.Add(
      [](void*) {
        g_calls += "R";
        s_list->Remove(&Second);
        for (int i = 0; i < 100; ++i) s_list->Add(&First, const_cast<char*>(""));  // grows the storage
      },
      nullptr);
  list.Add(&Second, const_cast<char*>("x"));
  list.CallAll();
  // Second was removed before its turn, so no "2x" follows the R. The 1 comes from a pair added
  // during this same round.
  EXPECT_EQ(g_calls.substr(0, 2), "R1");
  // Two pairs, less Second, plus the 100 added ones.
  EXPECT_EQ(list.GetCount(), 101);
}

// Removing the current or an earlier pair during a round neither skips nor
// repeats any other pair.
TEST(QVCallbackList, RemovalDuringARoundSkipsNoOtherCallback) {
  static QVCallbackList* s_list;
  static QVListCallback s_remove;  // what the remover takes out
  const auto remover = [](void*) {
    g_calls += "R";
    s_list->Remove(s_remove);
  };
  const struct {
    bool self;  // removes itself, else the pair before it
    const char* calls;
  } cases[] = {{true, "1aR2b1c"}, {false, "1aR2b1c"}};
  for (const auto& c : cases) {
    QVCallbackList list("self", 0);
    s_list = &list;
    // The unary plus turns the lambda into a function pointer, giving both branches one type. With
    // First, the match is the "a" pair that has already run, so the "c" pair stays and both cases
    // give the same text.
    s_remove = c.self ? +remover : &First;
    list.Add(&First, const_cast<char*>("a"));
    list.Add(remover, nullptr);
    list.Add(&Second, const_cast<char*>("b"));
    list.Add(&First, const_cast<char*>("c"));
    g_calls.clear();
    list.CallAll();
    EXPECT_EQ(g_calls, c.calls) << "self " << c.self;
    EXPECT_EQ(list.GetCount(), 3);
  }
}
