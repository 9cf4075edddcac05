#include "common/DriveTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/CdDrive.h"
#include "platform/MountTable.h"

namespace {

std::atomic<QVAudioCdReader> g_audioCdReader{nullptr};

// The table is rebuilt on the GUI thread while player threads may map track
// paths; the lock covers every read and the swap of a rebuilt table.
std::mutex g_driveLock;
std::vector<TQVDriveEntry> g_drives;
TQVDriveSources g_sources;

bool IsUnder(const std::string& path, const char* folder) {
  const std::size_t n = std::char_traits<char>::length(folder);
  return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
}

// The mounts a user may keep music on: the root, file systems on block
// devices and network shares, but nothing under the system's own folders
// (boot, devices, kernel views, run-time state, snaps, temporary files).
bool IsOfInterest(const platform::MountEntry& m) {
  if (m.FMountPoint == "/") return true;
  if (!IsUnder(m.FMountPoint, "/run/media")) {
    for (const char* hidden : {"/boot", "/dev", "/efi", "/proc", "/run", "/snap", "/sys", "/tmp", "/var"})
      if (IsUnder(m.FMountPoint, hidden)) return false;
  }
  for (const char* network : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs"})
    if (m.FFsType == network) return true;
  return m.FSource.compare(0, 5, "/dev/") == 0;
}

std::string WithSeparator(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + '/';
}

std::string DeviceName(const std::string& device) {
  const std::size_t slash = device.rfind('/');
  return slash == std::string::npos ? device : device.substr(slash + 1);
}

}  // namespace

void SetAudioCdReader(QVAudioCdReader reader) { g_audioCdReader.store(reader); }

void SetDriveSources(TQVDriveSources sources) {
  const std::lock_guard<std::mutex> hold(g_driveLock);
  g_sources = std::move(sources);
}

namespace {

TQVDriveSources CurrentSources() {
  const std::lock_guard<std::mutex> hold(g_driveLock);
  return g_sources;
}

std::vector<std::string> OpticalDrives(const TQVDriveSources& sources) {
  return sources.FOpticalDrives ? sources.FOpticalDrives() : platform::ListOpticalDrives();
}

}  // namespace

int IsOpticalDrive(const std::string& device) {
  const std::vector<std::string> drives = OpticalDrives(CurrentSources());
  return std::find(drives.begin(), drives.end(), device) != drives.end() ? 1 : 0;
}

int EnumerateDrives() {
  const TQVDriveSources sources = CurrentSources();
  const std::vector<std::string> optical = OpticalDrives(sources);
  const std::vector<platform::MountEntry> mounts =
      platform::ParseMountInfo(sources.FMountInfo ? sources.FMountInfo() : platform::ReadMountInfo());

  // A later mount on the same point hides the earlier one.
  std::vector<std::string> points;
  for (const platform::MountEntry& m : mounts)
    if (IsOfInterest(m) && std::find(points.begin(), points.end(), m.FMountPoint) == points.end())
      points.push_back(m.FMountPoint);
  std::sort(points.begin(), points.end());
  const std::size_t opticalCount = std::min<std::size_t>(optical.size(), kMaxDrives);
  points.resize(std::min(points.size(), kMaxDrives - opticalCount));

  std::vector<TQVDriveEntry> table;
  for (const std::string& point : points) {
    TQVDriveEntry e;
    e.FDisplayName = point;
    e.FRootPath = WithSeparator(point);
    e.FKind = kDriveKindOther;
    table.push_back(std::move(e));
  }
  const QVAudioCdReader reader = g_audioCdReader.load();
  for (std::size_t i = 0; i < opticalCount; ++i) {
    TQVDriveEntry e;
    e.FDevice = optical[i];
    e.FDisplayName = optical[i];
    e.FRootPath = std::string(kCdRootPrefix) + DeviceName(optical[i]) + '/';
    e.FKind = kDriveKindCd;
    if (reader && reader(e.FDevice.c_str(), &e.FDiscId, &e.FQueryLine, &e.FTrackCount) && e.FTrackCount > 0) {
      e.FAudioCd = 1;
      e.FDisplayName += kAudioCdSuffix;
    } else {
      e.FDiscId.clear();
      e.FQueryLine.clear();
      e.FTrackCount = 0;
    }
    table.push_back(std::move(e));
  }

  const std::lock_guard<std::mutex> hold(g_driveLock);
  g_drives = std::move(table);
  return static_cast<int>(g_drives.size());
}

void GetDriveEntry(int index, std::string* name, std::string* root, int* kind) {
  const std::lock_guard<std::mutex> hold(g_driveLock);
  if (index < 0 || index >= static_cast<int>(g_drives.size())) {
    if (kind) *kind = -1;
    return;
  }
  const TQVDriveEntry& e = g_drives[static_cast<std::size_t>(index)];
  if (name) *name = e.FDisplayName;
  if (root) *root = e.FRootPath;
  if (kind) *kind = e.FKind;
}

int GetAudioCDFields(int index, std::string* discId, std::string* queryLine, int* tracks) {
  const std::lock_guard<std::mutex> hold(g_driveLock);
  if (index < 0 || index >= static_cast<int>(g_drives.size())) return 0;
  const TQVDriveEntry& e = g_drives[static_cast<std::size_t>(index)];
  if (!e.FAudioCd) return 0;
  if (discId) *discId = e.FDiscId;
  if (queryLine) *queryLine = e.FQueryLine;
  if (tracks) *tracks = e.FTrackCount;
  return 1;
}

int GetAudioCDId(int index, std::string* discId, int* tracks) {
  return GetAudioCDFields(index, discId, nullptr, tracks);
}

int IsDriveIndexValid(int index) {
  const std::lock_guard<std::mutex> hold(g_driveLock);
  return index >= 0 && index < static_cast<int>(g_drives.size()) ? 1 : 0;
}

int GetAudioCDIdOfPath(const std::string& path, std::string* discId) {
  const std::string p = !path.empty() && (path.back() == '/' || path.back() == '\\') ? path : path + '/';
  const std::lock_guard<std::mutex> hold(g_driveLock);
  for (const TQVDriveEntry& e : g_drives) {
    if (e.FAudioCd && p.find(e.FRootPath) != std::string::npos) {
      if (discId) *discId = e.FDiscId;
      return 1;
    }
  }
  return 0;
}

int GetCdDeviceOfPath(const std::string& path, std::string* device) {
  const std::lock_guard<std::mutex> hold(g_driveLock);
  for (const TQVDriveEntry& e : g_drives) {
    if (e.FKind == kDriveKindCd && path.compare(0, e.FRootPath.size(), e.FRootPath) == 0) {
      if (device) *device = e.FDevice;
      return 1;
    }
  }
  return 0;
}

int GetAudioCDTrackNames(const std::string& folder, std::vector<std::string>* names) {
  const std::string root = WithSeparator(folder);
  const std::lock_guard<std::mutex> hold(g_driveLock);
  for (const TQVDriveEntry& e : g_drives) {
    if (!e.FAudioCd || e.FRootPath != root) continue;
    if (names) {
      names->clear();
      for (int t = 1; t <= e.FTrackCount; ++t) {
        std::array<char, 32> name{};
        std::snprintf(name.data(), name.size(), "Track%02d.cda", t);
        names->push_back(name.data());
      }
    }
    return 1;
  }
  return 0;
}
