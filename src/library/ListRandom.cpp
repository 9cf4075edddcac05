/*
 * Hands out the installed random engine, or a built-in one seeded on first use, and draws list
 * indexes from it.
 */
#include "library/ListRandom.h"

namespace {

ListRandomEngine* s_installed = nullptr;

ListRandomEngine& BuiltInEngine() {
  static ListRandomEngine engine{std::random_device{}()};
  return engine;
}

}  // namespace

ListRandomEngine& GetListRandomEngine() { return s_installed ? *s_installed : BuiltInEngine(); }

void SetListRandomEngine(ListRandomEngine* engine) { s_installed = engine; }

int PickListIndex(int count) {
  // Keeps the range below valid: count 0 would give 0 to -1.
  if (count <= 1) return 0;
  std::uniform_int_distribution<int> pick(0, count - 1);
  return pick(GetListRandomEngine());
}
