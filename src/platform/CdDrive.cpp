/*
 * Finds optical drives under /dev and reads audio discs through the Linux CD-ROM ioctls.
 * OpenCdDrive asks an installed opener if there is one and otherwise opens the device itself,
 * giving a LinuxCdDrive that owns the descriptor. Failures come back as false or null.
 */
#include "platform/CdDrive.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Repeats a request that a signal interrupted, so callers see only real results; errno is still
// that of the last attempt.
int Ioctl(int fd, unsigned long request, unsigned long arg) {
  int r;
  do {
    r = ::ioctl(fd, request, arg);
  } while (r < 0 && errno == EINTR);
  return r;
}

class LinuxCdDrive final : public CdDrive {
 public:
  explicit LinuxCdDrive(int fd) : FFd(fd) {}
  ~LinuxCdDrive() override { ::close(FFd); }

  bool ReadToc(CdToc& toc) override {
    cdrom_tochdr header{};
    if (::ioctl(FFd, CDROMREADTOCHDR, &header) != 0) return false;
    // Cleared before filling, so toc is complete only when the result is true.
    toc = CdToc{};
    toc.FFirstTrack = header.cdth_trk0;
    toc.FLastTrack = header.cdth_trk1;
    if (toc.FFirstTrack < 1 || toc.FLastTrack < toc.FFirstTrack || toc.FLastTrack > 99) return false;
    // Runs one step past the last track to fetch the lead-out, which marks where that track ends.
    // Tracks 1 to 12 give 13 entries.
    for (int t = toc.FFirstTrack; t <= toc.FLastTrack + 1; ++t) {
      cdrom_tocentry e{};
      e.cdte_track = static_cast<__u8>(t <= toc.FLastTrack ? t : CDROM_LEADOUT);
      e.cdte_format = CDROM_MSF;
      if (::ioctl(FFd, CDROMREADTOCENTRY, &e) != 0) return false;
      CdTocEntry entry;
      entry.FTrack = e.cdte_track;
      entry.FMinute = e.cdte_addr.msf.minute;
      entry.FSecond = e.cdte_addr.msf.second;
      entry.FFrame = e.cdte_addr.msf.frame;
      entry.FData = (e.cdte_ctrl & CDROM_DATA_TRACK) != 0;
      toc.FEntries.push_back(entry);
    }
    return true;
  }

  bool ReadAudioSectors(int lba, int count, unsigned char* out) override {
    // The driver takes at most 75 sectors per request.
    while (count > 0) {
      // A request for 200 sectors goes out as 75, 75 and 50. If a later piece fails, the earlier
      // ones are already in out.
      const int n = std::min(count, 75);
      cdrom_read_audio request{};
      request.addr.lba = lba;
      request.addr_format = CDROM_LBA;
      request.nframes = n;
      request.buf = out;
      if (::ioctl(FFd, CDROMREADAUDIO, &request) != 0) return false;
      lba += n;
      count -= n;
      out += static_cast<std::size_t>(n) * kCdSectorBytes;
    }
    return true;
  }

  bool SetRemovalLocked(bool locked) override {
    if (Ioctl(FFd, CDROM_LOCKDOOR, locked ? 1 : 0) == 0) return true;
    // Drives without a lock play all the same; unlocking while another
    // program holds the drive open is refused by the system and harmless.
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == ENOTTY || (!locked && errno == EBUSY);
  }

  bool Eject() override { return Ioctl(FFd, CDROMEJECT, 0) == 0; }
  bool CloseTray() override { return Ioctl(FFd, CDROMCLOSETRAY, 0) == 0; }
  bool IsMediaPresent() override { return Ioctl(FFd, CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK; }

 private:
  int FFd;
};

std::unique_ptr<CdDrive> OpenSystemCdDrive(const std::string& device) {
  // Non-blocking, so that a drive with an open tray or no disc opens too.
  const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st{};
  // Accepts only a block device that answers a CD-ROM request, which turns away ordinary files and
  // other disks.
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || Ioctl(fd, CDROM_GET_CAPABILITY, 0) < 0) {
    ::close(fd);
    return nullptr;
  }
  // From here the drive object closes fd.
  return std::make_unique<LinuxCdDrive>(fd);
}

std::mutex g_openerLock;
// Empty means the system's own drives are opened.
CdDriveOpener g_opener;

// The number of an "sr<digits>" name, or -1.
long OpticalNumber(const char* name) {
  // Checking name[2] rejects a bare "sr"; "sr0" gives 0 and "sr1a" gives -1.
  if (name[0] != 's' || name[1] != 'r' || !name[2]) return -1;
  for (const char* p = name + 2; *p; ++p)
    if (*p < '0' || *p > '9') return -1;
  return std::strtol(name + 2, nullptr, 10);
}

}  // namespace

std::unique_ptr<CdDrive> OpenCdDrive(const std::string& device) {
  CdDriveOpener opener;
  {
    const std::lock_guard<std::mutex> hold(g_openerLock);
    // Copied so that the opener runs without the lock and may itself call SetCdDriveOpener.
    opener = g_opener;
  }
  return opener ? opener(device) : OpenSystemCdDrive(device);
}

void SetCdDriveOpener(CdDriveOpener opener) {
  const std::lock_guard<std::mutex> hold(g_openerLock);
  g_opener = std::move(opener);
}

std::vector<std::string> ListOpticalDrives() {
  // Paired with the number so that sorting puts sr2 before sr10, which sorting by path would
  // reverse.
  std::vector<std::pair<long, std::string>> found;
  // If /dev cannot be opened the list is simply empty.
  if (DIR* dir = ::opendir("/dev")) {
    while (const dirent* e = ::readdir(dir)) {
      const long n = OpticalNumber(e->d_name);
      if (n < 0) continue;
      const std::string path = std::string("/dev/") + e->d_name;
      struct stat st{};
      // Looks at the node without opening it, so a listed drive may still fail to open.
      if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) found.emplace_back(n, path);
    }
    ::closedir(dir);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> drives;
  for (auto& f : found) drives.push_back(std::move(f.second));
  return drives;
}

}  // namespace platform
