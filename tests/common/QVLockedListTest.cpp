/*
 * Tests a list of item pointers with two numbers each, which can be built with or without a lock.
 * Fill stores a letter's code and its negative beside each item, and Letters checks them while
 * reading the list back, so an entry whose parts were separated is noticed. The first test covers
 * single changes, the next two the walks and their lock, and the last runs two threads at once.
 * Cursor 0 holds the lock from BeginIteration to EndIteration, while cursor 1 takes none.
 */
#include "common/QVLockedList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

char g_items[] = "ABCDEFGHXYZ";
// Gives each letter its own fixed address to serve as the item. The letter must occur in g_items,
// as the search result is used unchecked.
void* Item(char name) { return &g_items[std::string(g_items).find(name)]; }

// The list as letters, read through GetAt; a and b must follow the item.
std::string Letters(QVLockedList& list) {
  std::string out;
  void* item = nullptr;
  int a = 0, b = 0;
  // GetAt gives 0 past the end, which stops the loop. The count is compared afterwards, so no
  // other thread may change the list meanwhile.
  for (int i = 0; list.GetAt(i, &item, &a, &b); ++i) {
    const char c = *static_cast<char*>(item);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, -c);
    out += c;
  }
  EXPECT_EQ(static_cast<int>(out.size()), list.GetCount());
  return out;
}

void Fill(QVLockedList& list, const char* letters) {
  // Position -1 appends, so the list keeps the order of the letters.
  for (const char* c = letters; *c; ++c) list.InsertAfter(Item(*c), *c, -*c, -1);
}

// Another thread reading the list; it gets through only when the lock is free.
class OtherReader {
 public:
  explicit OtherReader(QVLockedList& list)
      : FThread([this, &list] {
          list.GetAt(0, nullptr, nullptr, nullptr);
          FDone = true;
        }) {}
  // Waits for the reader, so a walk holding the lock must end before this object is destroyed, or
  // the join never returns.
  ~OtherReader() { FThread.join(); }
  bool FinishedWithin(int ms) {
    // Sleeps in steps of 1 ms and returns as soon as the reader is done, so a large limit costs
    // time only on failure.
    for (int i = 0; i < ms && !FDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return FDone;
  }

 private:
  // Must be declared before FThread: the thread starts while FThread is being initialised and may
  // set this flag at once.
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

}  // namespace

TEST(QVLockedList, InsertRemoveMoveAndSwap) {
  // Each row starts from "ABC". For insert, x is the entry to insert after: 0 gives "AXBC", -1 or
  // an index past the end appends, and -2 is refused. For move, y is the entry to land behind:
  // moving 2 to 0 puts C after A, giving "ACB". Equal or out-of-range positions change nothing and
  // give 0.
  const struct {
    const char* op;
    int x, y;
    int result;
    const char* after;
  } table[] = {
      {"insert", -1, 0, 1, "ABCX"}, {"insert", 10, 0, 1, "ABCX"}, {"insert", 3, 0, 1, "ABCX"},
      {"insert", 2, 0, 1, "ABCX"},  {"insert", 0, 0, 1, "AXBC"},  {"insert", -2, 0, 0, "ABC"},
      {"remove", 1, 0, 1, "AC"},    {"remove", 3, 0, 0, "ABC"},   {"remove", -1, 0, 0, "ABC"},
      {"move", 0, 2, 1, "BCA"},     {"move", 2, 0, 1, "ACB"},     {"move", 1, 1, 0, "ABC"},
      {"move", 0, 3, 0, "ABC"},     {"move", -1, 1, 0, "ABC"},    {"swap", 0, 2, 1, "CBA"},
      {"swap", 1, 1, 0, "ABC"},     {"swap", 0, 3, 0, "ABC"},
  };
  for (int locked : {0, 1}) {
    for (const auto& row : table) {
      SCOPED_TRACE(testing::Message() << "locked " << locked << " " << row.op << " " << row.x << "," << row.y);
      QVLockedList list(locked);
      Fill(list, "ABC");
      const std::string op = row.op;
      int result = -1;
      if (op == "insert") result = list.InsertAfter(Item('X'), 'X', -'X', row.x);
      if (op == "remove") result = list.RemoveAt(row.x);
      if (op == "move") result = list.Move(row.x, row.y);
      if (op == "swap") result = list.Swap(row.x, row.y);
      EXPECT_EQ(result, row.result);
      EXPECT_EQ(Letters(list), row.after);
    }
  }
  QVLockedList list(1);
  Fill(list, "ABCD");
  EXPECT_EQ(list.Move(0, 2), 1);
  EXPECT_EQ(Letters(list), "BCAD");
  list.Clear();
  Fill(list, "ABCD");
  // D lands behind entry 0, not in its place, so this call cannot move an entry to the front.
  EXPECT_EQ(list.Move(3, 0), 1);
  EXPECT_EQ(Letters(list), "ADBC");
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.InsertAfter(Item('Y'), 'Y', -'Y', 5), 1);  // into an empty list
  EXPECT_EQ(Letters(list), "Y");
  EXPECT_EQ(list.GetNode(0)->FItem, Item('Y'));
  EXPECT_EQ(list.GetNode(1), nullptr);
}

TEST(QVLockedList, IndexOfLeavesNoWalkActive) {
  QVLockedList list(1);
  Fill(list, "ABCB");
  EXPECT_EQ(list.IndexOf(Item('B')), 1);
  EXPECT_EQ(list.IndexOf(Item('Z')), -1);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  // Without a walk begun, GetNext gives 0 at once.
  EXPECT_EQ(list.GetNext(nullptr, nullptr, nullptr, 0), 0);
  // The reader gets through only if IndexOf has released the lock.
  EXPECT_TRUE(OtherReader(list).FinishedWithin(5000));

  // Inside this thread's own walk of cursor 1 it works as well.
  list.BeginIteration(1);
  EXPECT_EQ(list.IndexOf(Item('C')), 2);
  void* item = nullptr;
  // IndexOf did not move the cursor: the walk still begins with A.
  EXPECT_EQ(list.GetNext(&item, nullptr, nullptr, 1), 1);
  EXPECT_EQ(item, Item('A'));
  list.EndIteration(1);
}

TEST(QVLockedList, WalksAndChangesMadeWithTheLockHeld) {
  QVLockedList list(1);
  Fill(list, "ABCD");
  std::string seen;
  void* item = nullptr;
  int a = 0, b = 0;

  // Takes the lock and keeps it until EndIteration(0), so the changes below pass 1 as their last
  // argument to say that it is already held.
  list.BeginIteration(0);
  OtherReader blocked(list);  // waits for the walk's end
  list.BeginIteration(0);  // walks do not nest: the walk goes on where it was
  ASSERT_EQ(list.GetNext(&item, &a, &b, 0), 1);
  seen += *static_cast<char*>(item);
  // A is not returned again, and the single EndIteration below ends the walk despite three begins.
  list.BeginIteration(0);
  while (list.GetNext(&item, &a, &b, 0)) {
    const char c = *static_cast<char*>(item);
    seen += c;
    if (c == 'B') {
      // The entry just returned may go; the one the walk returns next is
      // removed too, and the walk moves on past it.
      EXPECT_EQ(list.RemoveAt(1, 1), 1);
      // With B gone, index 1 is now C. The list goes from ABCD to ACD to AD, and then to ADX with
      // the append. The walk still reaches X, so it sees A, B, D and X.
      EXPECT_EQ(list.RemoveAt(1, 1), 1);
      EXPECT_EQ(list.InsertAfter(Item('X'), 'X', -'X', -1, 1), 1);
    }
  }
  EXPECT_EQ(list.GetNext(&item, &a, &b, 0), 0);  // at the end
  // Reaching the end does not release the lock; only EndIteration does.
  EXPECT_FALSE(blocked.FinishedWithin(50));
  list.EndIteration(0);
  EXPECT_TRUE(blocked.FinishedWithin(5000));
  EXPECT_EQ(seen, "ABDX");
  EXPECT_EQ(Letters(list), "ADX");

  // Cursor 1 never locks.
  list.BeginIteration(1);
  EXPECT_TRUE(OtherReader(list).FinishedWithin(5000));
  seen.clear();
  while (list.GetNext(&item, nullptr, nullptr, 1)) seen += *static_cast<char*>(item);
  list.EndIteration(1);
  EXPECT_EQ(seen, "ADX");

  // The destructor ends a walk still active.
  auto* walked = new QVLockedList(1);
  Fill(*walked, "AB");
  walked->BeginIteration(0);
  delete walked;
}

TEST(QVLockedList, TwoThreadsQueueAndWalkAtOnce) {
  // Like a work queue: one thread appends, the other takes from the front;
  // both walk the whole list with cursor 0 meanwhile.
  constexpr int kItems = 5000;
  QVLockedList list(1);
  // Sized once before the threads start, so the addresses used as items stay valid. Only the
  // addresses matter, not the values.
  std::vector<int> values(kItems);
  std::atomic<bool> walksOk{true};
  auto walk = [&] {
    list.BeginIteration(0);
    void* item = nullptr;
    int a = 0, previous = -1;
    int steps = 0;
    while (list.GetNext(&item, &a, nullptr, 0)) {
      // The producer appends rising numbers and entries leave at the front, so a walk must see
      // them strictly rising, each with its own address.
      if (a <= previous || item != &values[a]) walksOk = false;
      previous = a;
      ++steps;
    }
    // Compared before the walk ends; once the lock is free, the other thread could change the
    // count.
    if (steps != list.GetCount()) walksOk = false;
    list.EndIteration(0);
  };
  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i) {
      list.InsertAfter(&values[i], i, 0, -1);
      if (i % 50 == 0) walk();
    }
  });
  int taken = 0;
  bool inOrder = true;
  while (taken < kItems) {
    void* item = nullptr;
    int a = -1;
    // Only this thread removes entries and the producer only appends, so the front entry read here
    // is still the front at RemoveAt.
    if (list.GetAt(0, &item, &a, nullptr)) {
      if (a != taken || item != &values[taken] || list.IndexOf(item) != 0) inOrder = false;
      EXPECT_EQ(list.RemoveAt(0), 1);
      ++taken;
    } else {
      // The list is empty for the moment; this lets the producer run.
      std::this_thread::yield();
    }
    if (taken % 50 == 0) walk();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(walksOk);
  EXPECT_EQ(list.GetCount(), 0);
}
