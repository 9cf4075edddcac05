/*
 * Keeps one process-wide table of contents and derives a disc's CDDB identity from it. ReadCdToc
 * replaces the table from a drive, while CddbTocReset and CddbTocAdd build it by hand; the id and
 * query functions then work on a copy taken by GetCdToc. BuildCddbQuery chains reading and
 * formatting, and InstallAudioCdReader registers that chain with the drive table.
 */
#include "audio/codecs/AudioCd.h"

#include <cstdio>
#include <mutex>

#include "common/DebugLog.h"
#include "common/DriveTable.h"
#include "platform/CdDrive.h"

namespace {

// Guards g_cdToc. It is not recursive, so code holding it must not call GetCdToc or the other
// functions that lock it.
std::mutex g_cdTocLock;
TQVCdToc g_cdToc;

int Seconds(const TQVCdTocEntry& e) { return e.FMinute * 60 + e.FSecond; }
int FrameOffset(const TQVCdTocEntry& e) { return e.FMinute * 4500 + e.FSecond * 75 + e.FFrame; }

// Only optical drives the system lists, or drives of the drive table, are
// ever opened: a path never chooses a device node by itself.
int MapDrive(const char* drivePath, std::string* device) {
  if (!drivePath) return 0;
  if (GetCdDeviceOfPath(drivePath, device)) return 1;
  if (!IsOpticalDrive(drivePath)) return 0;
  *device = drivePath;
  return 1;
}

int ReadAudioCdIdentity(const char* device, std::string* discId, std::string* queryLine, int* tracks) {
  return BuildCddbQuery(device, 0, discId, queryLine, tracks);
}

}  // namespace

TQVCdToc GetCdToc() {
  const std::lock_guard<std::mutex> hold(g_cdTocLock);
  return g_cdToc;
}

int ReadCdToc(const char* drivePath) {
  std::string device;
  std::unique_ptr<platform::CdDrive> drive;
  if (MapDrive(drivePath, &device)) drive = platform::OpenCdDrive(device);
  if (!drive) {
    DebugLog("can not open CD-ROM");
    return 0;
  }
  platform::CdToc toc;
  if (!drive->ReadToc(toc)) return 0;
  // One entry per track plus the lead-out: tracks 1 to 12 give 12 - 1 + 2 = 13, with the lead-out
  // at index 12.
  const int count = toc.FLastTrack - toc.FFirstTrack + 2;
  if (toc.FFirstTrack < 1 || count < 2 || count > kCdTocCapacity ||
      static_cast<int>(toc.FEntries.size()) < count) {
    DebugLog("error: unusable CD table of contents (tracks %d to %d)", toc.FFirstTrack, toc.FLastTrack);
    return 0;
  }
  bool audio = false;
  // Stops before the lead-out, which is no track; one audio track is enough on a mixed disc.
  for (int i = 0; i + 1 < count; ++i) audio = audio || !toc.FEntries[static_cast<std::size_t>(i)].FData;
  if (!audio) {
    DebugLog("CD in %s holds no audio track", device.c_str());
    return 0;
  }
  // Locked only after the slow drive access and all checks, so a failed read leaves the previous
  // table in place.
  const std::lock_guard<std::mutex> hold(g_cdTocLock);
  g_cdToc.FCount = count;
  for (int i = 0; i < count; ++i) {
    const platform::CdTocEntry& e = toc.FEntries[static_cast<std::size_t>(i)];
    g_cdToc.FEntries[i] = {e.FMinute, e.FSecond, e.FFrame};
  }
  return 1;
}

int CddbDigitSum(int v) {
  int sum = 0;
  for (; v > 0; v /= 10) sum += v % 10;
  return sum;
}

namespace {

uint32_t DiscId(const TQVCdToc& toc, int n) {
  // Entry n serves as the end of the disc, so it must exist; an empty table refuses every n.
  if (n < 1 || n >= toc.FCount) return 0;
  uint32_t sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<uint32_t>(CddbDigitSum(Seconds(toc.FEntries[i])));
  const uint32_t length = static_cast<uint32_t>(Seconds(toc.FEntries[n]) - Seconds(toc.FEntries[0]));
  // One track at 0:02 with the lead-out at 3:20 gives digit sum 2, length 200 - 2 = 198 (0xc6) and
  // n = 1, hence 0200c601.
  return ((sum % 255) << 24) | ((length & 0xFFFF) << 8) | static_cast<uint32_t>(n);
}

}  // namespace

uint32_t ComputeCddbDiscId(int n) { return DiscId(GetCdToc(), n); }

int FormatCddbQuery(std::string* discId, std::string* queryLine, int* tracks) {
  // A single copy keeps the id, the offsets and the track count consistent if another thread
  // changes the table meanwhile.
  const TQVCdToc toc = GetCdToc();
  const int n = toc.FCount - 1;
  if (n < 1) return 0;
  char text[32];
  std::snprintf(text, sizeof text, "%08x", DiscId(toc, n));
  std::string query = "cddb query " + std::string(text) + ' ' + std::to_string(n);
  for (int i = 0; i < n; ++i) query += ' ' + std::to_string(FrameOffset(toc.FEntries[i]));
  // Whole seconds up to the lead-out: 3:20 and 40 frames is 15040 / 75 = 200.
  query += ' ' + std::to_string(FrameOffset(toc.FEntries[n]) / 75) + '\n';
  if (discId) *discId = text;
  if (queryLine) *queryLine = query;
  if (tracks) *tracks = n;
  return 1;
}

int BuildCddbQuery(const char* drivePath, int, std::string* discId, std::string* queryLine, int* tracks) {
  return ReadCdToc(drivePath) ? FormatCddbQuery(discId, queryLine, tracks) : 0;
}

void CddbTocReset() {
  const std::lock_guard<std::mutex> hold(g_cdTocLock);
  g_cdToc.FCount = 0;
}

int CddbTocAdd(int minute, int second, int frame) {
  const std::lock_guard<std::mutex> hold(g_cdTocLock);
  if (g_cdToc.FCount >= kCdTocCapacity) return 0;
  g_cdToc.FEntries[g_cdToc.FCount++] = {minute, second, frame};
  return 1;
}

int CddbReady() { return 1; }

void InstallAudioCdReader() { SetAudioCdReader(&ReadAudioCdIdentity); }

// 75 frames make a second, and block 0 lies at 0:02:00, so 150 is subtracted. Byte 0 is ignored.
int CdaMsfToLba(const unsigned char address[4]) {
  return address[1] * 4500 + address[2] * 75 + address[3] - 150;
}
