#pragma once
// Switches the C library locale (LC_ALL) for the life of the object.
#include <string>

namespace hmtest {

class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool ok() const { return FOk; }

 private:
  std::string FPrevious;
  bool FOk = false;
};

}  // namespace hmtest

// Skips the test, with the reason, when the locale is not installed.
#define HM_USE_LOCALE(var, name)                                              \
  ::hmtest::ScopedLocale var(name);                                           \
  if (!var.ok()) GTEST_SKIP() << "locale " << (name)                          \
                              << " is not installed (scripts/install-deps generates it)"
