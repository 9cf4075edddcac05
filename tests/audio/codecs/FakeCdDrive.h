#pragma once
// An optical drive in memory for the CD tests: a table of contents and
// sectors whose samples tell where they came from, installed as the drive
// table's only optical drive "/dev/sr0" (root "cdda://sr0/") and as the
// system's drive opener. Restores both when it goes.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/CdDrive.h"

namespace hmtest {

// What the fake drives share with the test.
struct FakeCdState {
  platform::CdToc FToc;
  bool FTocFails = false;
  bool FLockFails = false;
  bool FMediaPresent = true;
  std::set<int> FBadSectors;       // raw reads touching these fail
  int FLocked = 0;                 // lock state the drive was left in
  int FHighestSectorRead = -1;
  int FReadCalls = 0;
  std::vector<std::string> FOpened;  // devices asked for
};

class FakeCdDrive {
 public:
  // Tracks starting at the given MSF addresses, then the lead-out.
  explicit FakeCdDrive(const std::vector<platform::CdTocEntry>& entries);
  ~FakeCdDrive();
  FakeCdDrive(const FakeCdDrive&) = delete;
  FakeCdDrive& operator=(const FakeCdDrive&) = delete;

  FakeCdState& State() { return *FState; }

  // Left and right sample of absolute frame (sector x 588 + frame in it).
  static int16_t Left(int64_t frame) { return static_cast<int16_t>(frame & 0x7FFF); }
  static int16_t Right(int64_t frame) { return static_cast<int16_t>(-(frame >> 15) - 1); }

 private:
  std::shared_ptr<FakeCdState> FState;
};

// Entry of a table of contents.
platform::CdTocEntry Msf(int minute, int second, int frame, bool data = false);

}  // namespace hmtest
