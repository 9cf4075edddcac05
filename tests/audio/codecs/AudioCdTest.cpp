/*
 * Checks how a CD's table of contents becomes a cddb disc id and query line. The tests either fill
 * the shared table by hand, with CddbTocReset before the CddbTocAdd calls, or put up a FakeCdDrive
 * for the code to read. An entry is a minute, second and frame, 75 frames to the second, and the
 * last entry is the lead-out, so a disc of two tracks has three entries.
 */
#include "audio/codecs/AudioCd.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeCdDrive.h"
#include "common/DriveTable.h"
#include "support/LogCapture.h"

using hmtest::FakeCdDrive;
using hmtest::Msf;

namespace {

// Tracks at 0:02:00 and 3:30:10, lead-out at 7:00:00.
std::vector<platform::CdTocEntry> TwoTracks() { return {Msf(0, 2, 0), Msf(3, 30, 10), Msf(7, 0, 0)}; }

}  // namespace

TEST(AudioCd, DigitSums) {
  const struct {
    int value, sum;
  } cases[] = {{0, 0}, {-5, 0}, {2, 2}, {210, 3}, {99999, 45}};
  for (const auto& c : cases) EXPECT_EQ(CddbDigitSum(c.value), c.sum) << c.value;
}

TEST(AudioCd, DiscIdOfATableBuiltByHand) {
  CddbTocReset();
  for (const auto& e : TwoTracks()) ASSERT_EQ(CddbTocAdd(e.FMinute, e.FSecond, e.FFrame), 1);
  // The tracks start at 2 s and 210 s, whose digit sums 2 and 3 add up to 05; the lead-out at 420
  // s less the first start at 2 s is 418 s, or 01A2; the last byte is the track count, 02.
  EXPECT_EQ(ComputeCddbDiscId(2), 0x0501A202u);
  // Only 1..count-1 tracks can be counted.
  EXPECT_EQ(ComputeCddbDiscId(0), 0u);
  EXPECT_EQ(ComputeCddbDiscId(3), 0u);
  EXPECT_EQ(CddbReady(), 1);

  CddbTocReset();
  for (int i = 0; i < kCdTocCapacity; ++i) ASSERT_EQ(CddbTocAdd(0, 2, i), 1);
  EXPECT_EQ(CddbTocAdd(0, 2, 0), 0);  // the table is full
  CddbTocReset();
}

TEST(AudioCd, QueryLineOfTheDiscInTheDrive) {
  FakeCdDrive drive(TwoTracks());
  std::string id, query;
  int tracks = 0;
  ASSERT_EQ(BuildCddbQuery("/dev/sr0", 0, &id, &query, &tracks), 1);
  EXPECT_EQ(id, "0501a202");
  // After the id and the track count come the starts in frames, 2 * 75 = 150 and 210 * 75 + 10 =
  // 15760, then the lead-out in whole seconds, 420.
  EXPECT_EQ(query, "cddb query 0501a202 2 150 15760 420\n");
  EXPECT_EQ(tracks, 2);
  EXPECT_EQ(GetCdToc().FCount, 3);
  // The drive's virtual root names the same drive.
  ASSERT_EQ(BuildCddbQuery("cdda://sr0/", 0, &id, &query, &tracks), 1);
  EXPECT_EQ(id, "0501a202");
}

TEST(AudioCd, OnlyKnownDrivesAreOpened) {
  FakeCdDrive drive(TwoTracks());
  hmtest::LogCapture log;
  for (const char* path : {"/dev/sda", "/dev/sr1", "cdda://sr1/", "/etc/passwd", ""}) {
    EXPECT_EQ(ReadCdToc(path), 0) << path;
  }
  EXPECT_EQ(ReadCdToc(nullptr), 0);
  // A refused path must be turned away before the drive layer is asked to open it, so a failed
  // open is not enough here.
  EXPECT_TRUE(drive.State().FOpened.empty());
  EXPECT_TRUE(log.Contains("can not open CD-ROM"));
}

TEST(AudioCd, UnreadableOrDataOnlyDiscsAreNoAudioCds) {
  {
    FakeCdDrive drive(TwoTracks());
    drive.State().FTocFails = true;
    EXPECT_EQ(ReadCdToc("/dev/sr0"), 0);
  }
  {
    FakeCdDrive drive({Msf(0, 2, 0, true), Msf(50, 0, 0)});
    EXPECT_EQ(ReadCdToc("/dev/sr0"), 0);
  }
  {
    // A table of contents the drive got wrong never overruns g_cdToc.
    FakeCdDrive drive(TwoTracks());
    drive.State().FToc.FLastTrack = 150;
    EXPECT_EQ(ReadCdToc("/dev/sr0"), 0);
  }
}

TEST(AudioCd, DriveTableRecognisesTheAudioCd) {
  FakeCdDrive drive(TwoTracks());
  InstallAudioCdReader();
  ASSERT_EQ(EnumerateDrives(), 1);
  std::string name, root, id, query;
  int kind = 0, tracks = 0;
  GetDriveEntry(0, &name, &root, &kind);
  EXPECT_EQ(name, "/dev/sr0 (audio-CD)");
  EXPECT_EQ(root, "cdda://sr0/");
  EXPECT_EQ(kind, kDriveKindCd);
  ASSERT_EQ(GetAudioCDFields(0, &id, &query, &tracks), 1);
  EXPECT_EQ(id, "0501a202");
  EXPECT_EQ(query, "cddb query 0501a202 2 150 15760 420\n");
  EXPECT_EQ(tracks, 2);
}

TEST(AudioCd, MsfAddressToBlock) {
  const unsigned char start[4] = {0, 0, 2, 0};
  const unsigned char later[4] = {0, 3, 30, 10};
  EXPECT_EQ(CdaMsfToLba(start), 0);
  // Block 0 lies at 0:02:00, so 150 frames come off the address: 15760 - 150 = 15610. The first of
  // the four bytes is 0 in both addresses; minute, second and frame follow it.
  EXPECT_EQ(CdaMsfToLba(later), 15610);
}
