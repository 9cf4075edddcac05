#pragma once
// Text helpers of the command server and the scheduler messages. Plain
// functions without state; any thread.
#include <string>

// "%xx" (either case) becomes its byte; a '%' within the last two characters
// and '+' pass unchanged.
std::string LHUrlDecode(const std::string& text);
// ASCII letters and digits pass, every other byte becomes '%' and two capital
// hexadecimal digits.
std::string LHUrlEncode(const std::string& text);
// 1 when the first character is '1', 'T', 'Y', 't' or 'y'.
int IsTrueText(const std::string& text);
// 1 when text holds a byte below 0x20 or 0x7F.
int HasControlCharacters(const std::string& text);
