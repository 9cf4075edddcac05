/*
 * Puts a simulated CD drive behind the platform's drive opener and the drive table. One state
 * record is shared by the test, the opener and the drives it makes, so a test can change behaviour
 * and read counters while a drive is open. Samples are computed from the absolute frame number, so
 * no audio is stored.
 */
#include "FakeCdDrive.h"

#include <algorithm>
#include <cstring>

#include "common/DriveTable.h"

namespace hmtest {
namespace {

class Drive final : public platform::CdDrive {
 public:
  explicit Drive(std::shared_ptr<FakeCdState> state) : FState(std::move(state)) {}
  bool ReadToc(platform::CdToc& toc) override {
    if (FState->FTocFails) return false;
    toc = FState->FToc;
    return true;
  }
  bool ReadAudioSectors(int lba, int count, unsigned char* out) override {
    ++FState->FReadCalls;
    for (int s = lba; s < lba + count; ++s) {
      // A bad sector stops the read midway. With lba 10, count 3 and sector 11 bad, sector 10 is
      // already in out and counted in FHighestSectorRead.
      if (FState->FBadSectors.count(s)) return false;
      FState->FHighestSectorRead = std::max(FState->FHighestSectorRead, s);
      for (int f = 0; f < 588; ++f) {
        const int64_t frame = static_cast<int64_t>(s) * 588 + f;
        const int16_t pair[2] = {FakeCdDrive::Left(frame), FakeCdDrive::Right(frame)};
        // A frame takes 4 bytes, so the second sector of a read starts at byte 588 * 4 = 2352.
        std::memcpy(out + (static_cast<std::size_t>(s - lba) * 588 + f) * 4, pair, 4);
      }
    }
    return true;
  }
  bool SetRemovalLocked(bool locked) override {
    if (locked && FState->FLockFails) return false;
    FState->FLocked = locked ? 1 : 0;
    return true;
  }
  bool Eject() override { return true; }
  bool CloseTray() override { return true; }
  bool IsMediaPresent() override { return FState->FMediaPresent; }

 private:
  std::shared_ptr<FakeCdState> FState;
};

}  // namespace

platform::CdTocEntry Msf(int minute, int second, int frame, bool data) {
  platform::CdTocEntry e;
  e.FMinute = minute;
  e.FSecond = second;
  e.FFrame = frame;
  e.FData = data;
  return e;
}

FakeCdDrive::FakeCdDrive(const std::vector<platform::CdTocEntry>& entries)
    : FState(std::make_shared<FakeCdState>()) {
  FState->FToc.FFirstTrack = 1;
  // The last entry is the lead-out, not a track: three entries give tracks 1 and 2.
  FState->FToc.FLastTrack = static_cast<int>(entries.size()) - 1;
  FState->FToc.FEntries = entries;
  // The opener holds the record itself, not this object, so drives may outlive the FakeCdDrive.
  std::shared_ptr<FakeCdState> state = FState;
  platform::SetCdDriveOpener([state](const std::string& device) -> std::unique_ptr<platform::CdDrive> {
    // Noted before the name is checked, so refused devices are listed too.
    state->FOpened.push_back(device);
    if (device != "/dev/sr0") return nullptr;
    return std::make_unique<Drive>(state);
  });
  TQVDriveSources sources;
  sources.FMountInfo = [] { return std::string(); };
  sources.FOpticalDrives = [] { return std::vector<std::string>{"/dev/sr0"}; };
  SetDriveSources(std::move(sources));
  EnumerateDrives();
}

FakeCdDrive::~FakeCdDrive() {
  platform::SetCdDriveOpener({});
  SetAudioCdReader(nullptr);
  // The table is enumerated with sources that list no drive before the sources are reset.
  SetDriveSources(TQVDriveSources{[] { return std::string(); }, [] { return std::vector<std::string>{}; }});
  EnumerateDrives();
  SetDriveSources({});
}

}  // namespace hmtest
