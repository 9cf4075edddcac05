/*
 * Plays one track of an audio CD by reading sectors in blocks of 20 into a ring and copying frames
 * out of it. Open finds the track number in the path, locks the disc in the drive and builds the
 * track table; Read then seeks only when the position differs from FPosition. FNextSector is the
 * sector after the last one put into the ring, so ring and sector have to be changed together.
 * FDrive and FTracks live from Open until ReleaseDrive, and the media and table queries depend on
 * them.
 */
#include "audio/codecs/DecoderCda.h"

#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/DriveTable.h"
#include "platform/CdDrive.h"
#include "platform/DebugOutput.h"

namespace {

// These messages go to the debugger output without the log's prefix.
void CdaDebuggerOutput(const char* text) {
  const std::string line = std::string(text) + '\n';
  platform::DebugOutput(line.data(), line.size());
}

bool CdaEndsWith(const std::string& s, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool CdaIsDigit(char c) { return c >= '0' && c <= '9'; }

// A second has 75 sectors and a minute 4500. Addresses count from two seconds before sector 0,
// hence the 150: 0:02:00 gives 0, and 3:10:05 gives 13500 + 750 + 5 - 150 = 14105.
int MsfToSector(const platform::CdTocEntry& e) { return e.FMinute * 4500 + e.FSecond * 75 + e.FFrame - 150; }

}  // namespace

CDecoderCda::CDecoderCda(int ownerId)
    : CBaseCodec(ownerId), FBlock(new unsigned char[static_cast<std::size_t>(kReadBytes)]) {
  FRing.Create(kRingBytes, 0);
}

CDecoderCda::~CDecoderCda() { Close(); }

// Until FOpen is set at the end, Close does nothing, so each failure after the drive was opened
// must call ReleaseDrive itself.
int CDecoderCda::Open(const wxString& pathIn, TQVAudioFormat* format, int write) {
  std::string path(pathIn.utf8_str());
  if (write || !format || FOpen) return 0;
  // The suffix test is case-sensitive, as the system names the tracks.
  if (CdaEndsWith(path, "cda$")) path.pop_back();
  else if (!CdaEndsWith(path, "cda")) return 0;
  // Two digits before ".cda" give the track number.
  if (path.size() < 6 || !CdaIsDigit(path[path.size() - 6]) || !CdaIsDigit(path[path.size() - 5])) return 0;
  // The table index is the number less one: "Track03.cda" gives 2, while "00" gives -1 and is
  // refused.
  FTrackIndex = (path[path.size() - 6] - '0') * 10 + (path[path.size() - 5] - '0') - 1;
  if (FTrackIndex < 0) {
    FTrackIndex = -1;
    return 0;
  }

  std::string device;
  if (GetCdDeviceOfPath(path, &device)) FDrive = platform::OpenCdDrive(device);
  if (!FDrive) {
    FTrackIndex = -1;
    CdaDebuggerOutput("can not open CD-ROM");
    return 0;
  }
  if (!FDrive->SetRemovalLocked(true)) {
    ReleaseDrive();
    CdaDebuggerOutput("can not lock CD");
    return 0;
  }
  platform::CdToc toc;
  // A track's length is the distance to the next entry, so the table needs one entry more than
  // there are tracks: tracks 1 to 10 need 11.
  if (!FDrive->ReadToc(toc) || toc.FLastTrack < toc.FFirstTrack ||
      toc.FEntries.size() < static_cast<std::size_t>(toc.FLastTrack - toc.FFirstTrack + 2)) {
    ReleaseDrive();
    CdaDebuggerOutput("can not get CD tracks (TOC)");
    return 0;
  }
  for (int i = 0; i <= toc.FLastTrack - toc.FFirstTrack; ++i) {
    const int start = MsfToSector(toc.FEntries[static_cast<std::size_t>(i)]);
    const int end = MsfToSector(toc.FEntries[static_cast<std::size_t>(i) + 1]);
    FTracks.push_back({start, std::max(end - start, 0)});
  }
  if (FTrackIndex >= static_cast<int>(FTracks.size())) {
    ReleaseDrive();
    CdaDebuggerOutput("CD track does not exist");
    return 0;
  }

  const Track& track = FTracks[static_cast<std::size_t>(FTrackIndex)];
  FFormat = {44100, 2, 16, 16, 0, track.FLength * kFramesPerSector};
  *format = FFormat;
  // The ring may still hold sound of a track opened earlier.
  FRing.Reset();
  FPosition = 0;
  FNextSector = track.FStart;
  FOpen = 1;
  return 1;
}

const CDecoderCda::Track* CDecoderCda::OpenTrack() const {
  if (!FOpen || !FDrive || FTrackIndex < 0 || FTrackIndex >= static_cast<int>(FTracks.size())) return nullptr;
  return &FTracks[static_cast<std::size_t>(FTrackIndex)];
}

// Needs an open track; Read checks that before calling. Only sectors inside the track are
// requested: for a track of 50 sectors the third block reads 10 and leaves 10 silent.
void CDecoderCda::ReadNextBlock() {
  const Track* track = OpenTrack();
  const int inside = std::clamp(track->FStart + track->FLength - FNextSector, 0, kSectorsPerRead);
  std::memset(FBlock.get(), 0, static_cast<std::size_t>(kReadBytes));
  if (inside > 0 && !FDrive->ReadAudioSectors(FNextSector, inside, FBlock.get())) {
    // A failed read may have filled part of the block, so it is cleared again and plays as
    // silence.
    std::memset(FBlock.get(), 0, static_cast<std::size_t>(kReadBytes));
    CdaDebuggerOutput("ZRP-ERROR: can not read from the CD track");
  }
  // Advances by a full block even after an error or past the end, so that later sound keeps its
  // place in time.
  FNextSector += kSectorsPerRead;
  FRing.Write(FBlock.get(), kReadBytes);
}

// A negative position continues where the last read stopped, as does one equal to FPosition;
// neither touches the ring.
int CDecoderCda::Read(void* buffer, int frames, int64_t position) {
  const Track* track = OpenTrack();
  if (!track || !buffer || frames <= 0) return 0;
  constexpr int kFramesPerRead = kSectorsPerRead * kFramesPerSector;  // 11,760
  int skipBytes = 0;
  if (position >= 0 && position != FPosition) {
    FRing.Reset();
    // A read wholly past the track's end starts past it too (silence, nothing
    // read from the drive), wherever it was aimed.
    const int at = static_cast<int>(std::min<int64_t>(position, FFormat.FLengthFrames + kFramesPerRead));
    // Seeks land on a multiple of 20 sectors from the track's start, and the remainder is skipped
    // in bytes. Position 12,000 starts at sector 20 of the track and skips 240 frames, or 960
    // bytes.
    FNextSector = track->FStart + (at / kFramesPerRead) * kSectorsPerRead;
    skipBytes = (at - (FNextSector - track->FStart) * kFramesPerSector) * 4;
    FPosition = position;
  }
  // The ring is refilled only when empty, so a read of any length fits.
  while (skipBytes > 0) {
    if (FRing.GetUsed() == 0) ReadNextBlock();
    const int n = std::min(FRing.GetUsed(), skipBytes);
    FRing.Read(nullptr, n);
    skipBytes -= n;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  const int64_t wanted = static_cast<int64_t>(frames) * 4;
  for (int64_t done = 0; done < wanted;) {
    if (FRing.GetUsed() == 0) ReadNextBlock();
    const int n = static_cast<int>(std::min<int64_t>(FRing.GetUsed(), wanted - done));
    FRing.Read(out + done, n);
    done += n;
  }
  // Must be worked out before FPosition moves. With a length of 1000, a read of 256 frames at 900
  // returns 100, although all 256 were filled and FPosition becomes 1156.
  const int inside =
      static_cast<int>(std::clamp<int64_t>(FFormat.FLengthFrames - FPosition, 0, frames));
  FPosition += frames;
  return inside;
}

// The integer division cuts to whole seconds before the conversion to float.
float CDecoderCda::GetSeconds() { return FOpen ? static_cast<float>(FFormat.FLengthFrames / 44100) : 0.0f; }

void CDecoderCda::Close() {
  if (!FOpen) return;
  FOpen = 0;
  ReleaseDrive();
}

// The disc is unlocked while the drive is still held. Clearing the table makes the track queries
// return 0 afterwards.
void CDecoderCda::ReleaseDrive() {
  if (FDrive) FDrive->SetRemovalLocked(false);
  FTracks.clear();
  FDrive.reset();
  FTrackIndex = -1;
}

// These four leave FOpen and FTracks alone, so the track table stays as Open read it.
int CDecoderCda::LockMedia() { return FDrive && FDrive->SetRemovalLocked(true) ? 1 : 0; }
int CDecoderCda::UnlockMedia() { return FDrive && FDrive->SetRemovalLocked(false) ? 1 : 0; }
int CDecoderCda::LoadMedia() { return FDrive && FDrive->CloseTray() ? 1 : 0; }
int CDecoderCda::EjectMedia() { return FDrive && FDrive->Eject() ? 1 : 0; }

int CDecoderCda::IsMediaPresent(const char* drivePath) {
  if (!drivePath) return FDrive && FDrive->IsMediaPresent() ? 1 : 0;
  std::string device;
  if (!GetCdDeviceOfPath(drivePath, &device)) return 0;
  // A separate handle that closes on return; the drive held in FDrive is not affected.
  const std::unique_ptr<platform::CdDrive> drive = platform::OpenCdDrive(device);
  return drive && drive->IsMediaPresent() ? 1 : 0;
}

int CDecoderCda::GetTrackSeconds(int index) const {
  if (!FDrive || index < 0 || index >= static_cast<int>(FTracks.size())) return 0;
  // Whole seconds, rounded down: 14105 sectors give 188.
  return FTracks[static_cast<std::size_t>(index)].FLength / 75;
}

int64_t CDecoderCda::GetTrackBytes(int index) const {
  if (!FDrive || index < 0 || index >= static_cast<int>(FTracks.size())) return 0;
  // Widened before the multiplication, so the product is formed in 64 bits.
  return static_cast<int64_t>(FTracks[static_cast<std::size_t>(index)].FLength) * platform::kCdSectorBytes;
}

int CDecoderCda::GetTrackCount() const { return FDrive ? static_cast<int>(FTracks.size()) : 0; }
