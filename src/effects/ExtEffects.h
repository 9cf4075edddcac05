#pragma once
// The registry of external effects the user can add to a mixer channel: a
// fixed table of kMaxExtEffects entries in registry order, kept in the
// settings file "fx_scanned.xml". GUI thread only; no lock.
#include <cstdint>
#include <string>

constexpr int kMaxExtEffects = 300;

struct ExtEffectEntry {
  int type = 0;         // kEffectTypeVST for plug-ins
  int subType = 0;
  int componentId = 0;
  std::string filename;  // UTF-8 full path
  std::string name;      // UTF-8 display name
  // Size and modification time of the file when it was last probed in this
  // run; -1 until then (entries read from the file are probed again before
  // their library is loaded). Not written to the file.
  std::int64_t probedSize = -1;
  std::int64_t probedTime = -1;
};

// Appends a copy; 1, or 0 (nothing stored) when the table is full.
int AddExtEffect(const ExtEffectEntry& entry);
// type -1: all entries; otherwise the entries of that type.
int GetExtEffectCount(int type);
// Entry n (type -1) or the n-th entry of that type; null when there is none.
ExtEffectEntry* GetExtEffect(int n, int type);
void ClearExtEffects();

// Appends the entries of the file at path (UTF-8). 1 when the whole file was
// read; 0 when it is missing, does not parse, has another root, or the table
// filled up before its end.
int LoadScannedEffects(const char* path);
// Start-up's reading: as LoadScannedEffects, except that a file at path that
// cannot be a registry (not a regular file, does not parse, another root) is
// set aside (QVFileSystem::SetAsideBadFile, so the save at shutdown cannot
// replace it unseen) and 0 returned: the caller makes the list again by a
// scan. 1 otherwise (also without a file).
int LoadScannedEffectsAtStart(const char* path);
// Writes every entry (replacing the file only once all of it is written).
// 1 written, 0 when the file cannot be written.
int SaveScannedEffects(const char* path);
