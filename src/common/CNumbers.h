#pragma once
// C-style number reading (atoi, atof) that never follows the user's locale:
// leading blanks and a sign are accepted, reading stops at the first character
// that does not fit, no number gives 0, and '.' is always the decimal point.

// Out-of-range values saturate at INT_MIN / INT_MAX. A null text gives 0.
int ParseCInt(const char* text);
double ParseCDouble(const char* text);
