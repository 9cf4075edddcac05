#pragma once
// Small texts and sums in the scheduling service's conventions: random
// names, the message client's name, the DOS date-time number, fade weights.
// Any thread (the random texts draw from a per-thread generator).
#include <cstdint>
#include <ctime>
#include <string>

// n random capital letters 'A'-'Z'.
std::string MakeRandomLetters(int n);
// n random hexadecimal digits '0'-'9', 'A'-'F'.
std::string MakeRandomHexDigits(int n);
// This program's executable path; empty when it cannot be read.
std::string OwnExecutablePath();
// "<eight random capital letters>@LhMsgClient@<program folder>/lhtarnik.exe".
std::string MakeMessageClientName();
// The DOS date (high 16 bits) and time (low 16 bits) of a local time; years
// before 1980 give 1980, after 2107 give 2107.
std::uint32_t DosDateTime(const std::tm& local);
// The local time now as a DOS date-time number in decimal.
std::string MakeDosDateTimeText();
// full while a + b is at most 10, falling in steps to 0 at 20 and beyond.
int FadeWeight(int a, int b, int full);
// total += b - a.
void AddDifference(std::int64_t a, std::int64_t b, std::int64_t* total);
