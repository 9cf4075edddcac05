#pragma once
// Reader of audio CD tracks straight from the drive, as 44,100 Hz 16-bit
// stereo. A track is opened by a path under a CD drive's root in the drive
// table whose name ends with the two digits of the track number and ".cda",
// or "cda$" for the pseudo-paths the track library builds (e.g.
// "cdda://sr0/0501a202_Track03.cda$"). The last decoder of every chain.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/codecs/BaseCodec.h"
#include "common/QVRingBuffer.h"

namespace platform {
class CdDrive;
}

class CDecoderCda : public CBaseCodec {
 public:
  static constexpr int kFramesPerSector = 588;
  static constexpr int kSectorsPerRead = 20;
  static constexpr int kReadBytes = kSectorsPerRead * kFramesPerSector * 4;  // 47,040
  static constexpr int kRingBytes = 352800;                                   // two seconds

  explicit CDecoderCda(int ownerId);
  ~CDecoderCda() override;

  int Open(const wxString& path, TQVAudioFormat* format, int write) override;
  // Frames past the track's end read as zeros and are not counted: the
  // result is the number of frames that lay inside the track.
  int Read(void* buffer, int frames, int64_t position) override;
  int Write(const void*, int) override { return 0; }
  int IsBigEndian() override { return 0; }
  float GetSeconds() override;
  void Close() override;
  const char* GetName() override { return "cda"; }

  // Media removal on the open drive; 0 without one.
  int LockMedia();
  int UnlockMedia();
  int LoadMedia();
  int EjectMedia();
  // drivePath: a path under a CD drive's root (that drive is opened for the
  // test and closed again); null: the open drive.
  int IsMediaPresent(const char* drivePath);
  // 0 without a drive or for an index outside the track table.
  int GetTrackSeconds(int index) const;
  int64_t GetTrackBytes(int index) const;
  int GetTrackCount() const;

 private:
  struct Track {
    int FStart = 0;   // absolute sector
    int FLength = 0;  // sectors
  };

  // Puts the next 20 sectors into the ring: what lies inside the track is
  // read from the drive, the rest is silence.
  void ReadNextBlock();
  void ReleaseDrive();
  const Track* OpenTrack() const;

  TQVAudioFormat FFormat;
  QVRingBuffer FRing;
  int64_t FPosition = 0;  // 64-bit: a read near the int limit goes past it
  int FNextSector = 0;
  int FTrackIndex = -1;
  int FOpen = 0;
  std::unique_ptr<platform::CdDrive> FDrive;
  std::vector<Track> FTracks;
  std::unique_ptr<unsigned char[]> FBlock;
};
