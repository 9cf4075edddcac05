#pragma once
// Optical drives: the table of contents, raw audio sectors and the tray, on
// Linux through the cdrom control codes of a /dev/sr* node. Everything goes
// through the CdDrive interface, and OpenCdDrive can be replaced so that
// tests run on a fake drive. Functions report by result and never log.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Bytes of one raw audio sector (588 stereo 16-bit frames).
constexpr int kCdSectorBytes = 2352;

// One entry of a disc's table of contents; addresses as minute, second,
// frame (75 per second), with the two-second lead-in, as on the disc.
struct CdTocEntry {
  int FTrack = 0;  // track number; the lead-out has 0xAA
  int FMinute = 0;
  int FSecond = 0;
  int FFrame = 0;
  bool FData = false;  // a data track, not audio
};

// Tracks FFirstTrack..FLastTrack in order, then the lead-out.
struct CdToc {
  int FFirstTrack = 0;
  int FLastTrack = 0;
  std::vector<CdTocEntry> FEntries;
};

class CdDrive {
 public:
  virtual ~CdDrive() = default;
  virtual bool ReadToc(CdToc& toc) = 0;
  // count sectors from logical block address lba into out (count x 2352
  // bytes, little-endian 16-bit stereo).
  virtual bool ReadAudioSectors(int lba, int count, unsigned char* out) = 0;
  // true also for a drive that has no lock at all.
  virtual bool SetRemovalLocked(bool locked) = 0;
  virtual bool Eject() = 0;
  virtual bool CloseTray() = 0;
  virtual bool IsMediaPresent() = 0;
};

// Opens the drive at device (e.g. "/dev/sr0"); null when it cannot be opened
// or is not an optical drive. Callers pass only device nodes the drive table
// found, never a path from outside.
std::unique_ptr<CdDrive> OpenCdDrive(const std::string& device);

using CdDriveOpener = std::function<std::unique_ptr<CdDrive>(const std::string& device)>;
// Replaces the opener (tests); an empty function restores the system's.
void SetCdDriveOpener(CdDriveOpener opener);

// The optical drives of the system (/dev/sr0, /dev/sr1, ... that are block
// devices), in number order.
std::vector<std::string> ListOpticalDrives();

}  // namespace platform
