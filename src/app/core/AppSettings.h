#pragma once
// Integer settings of the preferences store as the handlers use them: a
// missing store or setting reads 0, a write without a store does nothing.
// GUI thread.

int ReadSettingInt(const char* name);
void WriteSettingInt(const char* name, int value);
