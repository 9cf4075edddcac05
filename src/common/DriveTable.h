#pragma once
// The table of the computer's drives that the track browser shows. Linux has
// no drive letters: an entry is either a mounted file system of interest
// (kind 100, its root is the mount point) or an optical drive (kind 300).
// An audio CD has no file system, so every optical drive gets a virtual root
// "cdda://<device name>/" (e.g. "cdda://sr0/"); its listing is the disc's
// tracks Track01.cda, Track02.cda, ... (GetAudioCDTrackNames), and the track
// paths the browser builds under it are what the CD decoder opens. A path
// reaches a device only through this table: nothing else maps a path onto a
// device node.
//
// Rebuilt and read by index on the GUI thread; the path look-ups may come
// from any thread (the CD decoder opens tracks on player threads).
#include <functional>
#include <string>
#include <vector>

constexpr int kMaxDrives = 40;
constexpr int kDriveKindOther = 100;
constexpr int kDriveKindCd = 300;
// Root of the virtual folder of optical drive "sr0": kCdRootPrefix + "sr0/".
constexpr const char* kCdRootPrefix = "cdda://";
constexpr const char* kAudioCdSuffix = " (audio-CD)";

struct TQVDriveEntry {
  std::string FDisplayName;  // mount point, or device node; + " (audio-CD)"
  std::string FRootPath;     // ends with '/'
  int FKind = kDriveKindOther;
  int FAudioCd = 0;
  int FTrackCount = 0;
  std::string FDiscId;     // 8 lower-case hexadecimal digits
  std::string FQueryLine;  // CDDB query line, ending with '\n'
  std::string FDevice;     // device node of an optical drive, else empty
};

// Reads the audio CD in the optical drive at device: 1 and the disc's id,
// query line and track count, or 0. Installed by the audio engine.
using QVAudioCdReader = int (*)(const char* device, std::string* discId, std::string* queryLine, int* tracks);
void SetAudioCdReader(QVAudioCdReader reader);

// Where the table comes from; empty functions mean the system's own
// (/proc/self/mountinfo, /dev/sr*). Tests inject their own.
struct TQVDriveSources {
  std::function<std::string()> FMountInfo;
  std::function<std::vector<std::string>()> FOpticalDrives;
};
void SetDriveSources(TQVDriveSources sources);

// Rebuilds the table; returns the count. "/" first, then the other mounts of
// interest by mount point, then the optical drives in number order.
int EnumerateDrives();
// Copies the entry's display name and root path and gives its kind; kind -1
// (nothing copied) for an index outside 0..count-1. Outputs may be null.
void GetDriveEntry(int index, std::string* name, std::string* root, int* kind);
// 1 and the values when the entry exists and holds an audio CD, else 0.
int GetAudioCDFields(int index, std::string* discId, std::string* queryLine, int* tracks);
int GetAudioCDId(int index, std::string* discId, int* tracks);
int IsDriveIndexValid(int index);
// The path with '/' appended unless it ends with '/' or '\'; the first entry
// holding an audio CD whose root path occurs in it gives its disc id
// (discId may be null) and 1; none gives 0.
int GetAudioCDIdOfPath(const std::string& path, std::string* discId);
// The device node of the optical drive whose root path starts path, and 1;
// 0 when path lies under no optical drive of the table.
int GetCdDeviceOfPath(const std::string& path, std::string* device);
// 1 when device is one of the system's optical drives (as the drive
// sources list them).
int IsOpticalDrive(const std::string& device);
// The file names of the tracks of the audio CD whose root is folder (with
// or without the final '/'), and 1; 0 for any other folder.
int GetAudioCDTrackNames(const std::string& folder, std::vector<std::string>* names);
