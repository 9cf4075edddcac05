/*
 * Builds the random names, packed date numbers and fade weights used in scheduler messages. The
 * functions are independent apart from the client name, which joins random letters to the folder
 * of the running executable.
 */
#include "channel/SchedulerConventions.h"

#include <unistd.h>

#include <algorithm>
#include <random>

namespace {

std::string RandomText(int n, const char* alphabet, int size) {
  // Seeded once per thread, so later calls continue the sequence and threads share no generator.
  thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, size - 1);
  std::string text;
  for (int i = 0; i < n; ++i) text += alphabet[pick(engine)];
  return text;
}

}  // namespace

std::string MakeRandomLetters(int n) { return RandomText(n, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26); }

std::string MakeRandomHexDigits(int n) { return RandomText(n, "0123456789ABCDEF", 16); }

std::string OwnExecutablePath() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminating zero, so the length it returned sets the end of the text.
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string MakeMessageClientName() {
  const std::string path = OwnExecutablePath();
  const std::size_t cut = path.find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
  return MakeRandomLetters(8) + "@LhMsgClient@" + folder + "/lhtarnik.exe";
}

std::uint32_t DosDateTime(const std::tm& local) {
  // 17 May 2024, 13:45:30 gives the date 44 * 512 + 5 * 32 + 17 = 22705 and the time 13 * 2048 +
  // 45 * 32 + 15 = 28079; seconds are stored in steps of two.
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107) - 1980;
  const std::uint32_t date = static_cast<std::uint32_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const std::uint32_t time =
      static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return (date << 16) | time;
}

std::string MakeDosDateTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  return std::to_string(DosDateTime(local));
}

int FadeWeight(int a, int b, int full) {
  const int sum = a + b;
  if (sum <= 10) return full;
  // Multiplying before dividing keeps the steps: a sum of 15 with full 100 gives 5 * 100 / 10 =
  // 50.
  if (sum < 20) return (20 - sum) * full / 10;
  return 0;
}

void AddDifference(std::int64_t a, std::int64_t b, std::int64_t* total) {
  if (total) *total += b - a;
}
