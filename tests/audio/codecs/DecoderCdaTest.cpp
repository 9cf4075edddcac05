#include "audio/codecs/DecoderCda.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>
#include <vector>

#include "FakeCdDrive.h"
#include "audio/codecs/CodecChain.h"
#include "support/LogCapture.h"

using hmtest::FakeCdDrive;
using hmtest::Msf;

namespace {

// Track 1 from sector 0 (150 sectors), track 2 from sector 150 (300
// sectors), lead-out at sector 450.
std::vector<platform::CdTocEntry> Disc() { return {Msf(0, 2, 0), Msf(0, 4, 0), Msf(0, 8, 0)}; }
constexpr int kTrack2Start = 150;
constexpr int kTrack2Frames = 300 * 588;

// Checks that frames [0, count) of out are the track's frames from
// position on; returns the first wrong one or -1.
int FirstWrongFrame(const std::vector<int16_t>& out, int trackStart, int position, int count) {
  for (int i = 0; i < count; ++i) {
    const int64_t frame = static_cast<int64_t>(trackStart) * 588 + position + i;
    if (out[2 * i] != FakeCdDrive::Left(frame) || out[2 * i + 1] != FakeCdDrive::Right(frame)) return i;
  }
  return -1;
}

struct CdaFixture {
  FakeCdDrive drive{Disc()};
  CDecoderCda decoder{0};
  TQVAudioFormat format;
  int Open(const char* path) { return decoder.Open(wxString::FromUTF8(path), &format, 0); }
};

}  // namespace

TEST(DecoderCda, PathsThatOpenATrack) {
  const struct {
    const char* path;
    int opens;
    int frames;  // track length when it opens
  } cases[] = {
      {"cdda://sr0/Track01.cda", 1, 150 * 588},
      {"cdda://sr0/Track02.cda", 1, kTrack2Frames},
      {"cdda://sr0/0501a202_Track02.cda$", 1, kTrack2Frames},
      {"cdda://sr0/TRACK01.CDA", 0, 0},    // the suffix test is case-sensitive
      {"cdda://sr0/Track03.cda", 0, 0},    // no such track
      {"cdda://sr0/Track00.cda$", 0, 0},   // track numbers start at 1
      {"cdda://sr0/Trackx1.cda$", 0, 0},   // not a number
      {"01.cda", 0, 0},                    // too short, and on no drive
      {"cdda://sr9/Track01.cda", 0, 0},    // a drive the table does not know
      {"/dev/sr0/Track01.cda", 0, 0},      // a device path is no track path
      {"/home/ann/Track01.cda", 0, 0},
  };
  for (const auto& c : cases) {
    CdaFixture f;
    EXPECT_EQ(f.Open(c.path), c.opens) << c.path;
    if (!c.opens) {
      EXPECT_EQ(f.drive.State().FLocked, 0) << c.path;
      continue;
    }
    EXPECT_EQ(f.format.FSampleRate, 44100);
    EXPECT_EQ(f.format.FChannels, 2);
    EXPECT_EQ(f.format.FSampleBits, 16);
    EXPECT_EQ(f.format.FLengthFrames, c.frames) << c.path;
    EXPECT_EQ(f.drive.State().FLocked, 1);
    EXPECT_EQ(f.Open(c.path), 0);  // already open
    f.decoder.Close();
    EXPECT_EQ(f.drive.State().FLocked, 0);
  }
  CdaFixture f;
  EXPECT_EQ(f.decoder.Open(wxString::FromUTF8("cdda://sr0/Track01.cda"), &f.format, 1), 0);  // never written
  for (const std::string& device : f.drive.State().FOpened) EXPECT_EQ(device, "/dev/sr0");
}

TEST(DecoderCda, FailuresOnTheDriveAreReported) {
  hmtest::LogCapture log;
  {
    CdaFixture f;
    f.drive.State().FLockFails = true;
    EXPECT_EQ(f.Open("cdda://sr0/Track01.cda"), 0);
    EXPECT_TRUE(log.Contains("can not lock CD"));
  }
  {
    CdaFixture f;
    f.drive.State().FTocFails = true;
    EXPECT_EQ(f.Open("cdda://sr0/Track01.cda"), 0);
    EXPECT_TRUE(log.Contains("can not get CD tracks (TOC)"));
    EXPECT_EQ(f.drive.State().FLocked, 0);
  }
  {
    CdaFixture f;
    EXPECT_EQ(f.Open("cdda://sr0/Track07.cda"), 0);
    EXPECT_TRUE(log.Contains("CD track does not exist"));
    EXPECT_EQ(f.decoder.GetTrackCount(), 0);
  }
  CdaFixture f;
  EXPECT_EQ(f.Open("cdda://sr9/Track01.cda"), 0);
  EXPECT_TRUE(log.Contains("can not open CD-ROM"));
  // Straight to the debugger output, without the log's prefix.
  bool bare = false;
  for (const std::string& line : log.RawLines()) bare = bare || line == "can not open CD-ROM\n";
  EXPECT_TRUE(bare);
}

TEST(DecoderCda, ReadsAndSeeksWithinTheTrack) {
  CdaFixture f;
  ASSERT_EQ(f.Open("cdda://sr0/Track02.cda$"), 1);
  std::vector<int16_t> out(2 * 4096);
  // Positions: the start, inside the first raw read, exactly one raw read
  // in, further on, back to the start, and -1 to continue.
  const struct {
    int position;
    int expectedPosition;
  } reads[] = {{0, 0}, {100, 100}, {11760, 11760}, {11760 * 3 + 5, 11760 * 3 + 5},
               {-1, 11760 * 3 + 5 + 4096}, {50, 50}, {-1, 50 + 4096}};
  for (const auto& r : reads) {
    ASSERT_EQ(f.decoder.Read(out.data(), 4096, r.position), 4096) << r.position;
    EXPECT_EQ(FirstWrongFrame(out, kTrack2Start, r.expectedPosition, 4096), -1) << r.position;
  }
  // 100 frames in: the raw read starts at the track's start.
  f.drive.State().FHighestSectorRead = -1;
  f.decoder.Read(out.data(), 10, 100);
  EXPECT_EQ(f.drive.State().FHighestSectorRead, kTrack2Start + 19);
  // 11,760 frames in: 20 sectors in, nothing dropped.
  f.drive.State().FHighestSectorRead = -1;
  f.decoder.Read(out.data(), 10, 11760);
  EXPECT_EQ(f.drive.State().FHighestSectorRead, kTrack2Start + 39);
}

TEST(DecoderCda, ReadsOfAnyLengthFitTheRing) {
  CdaFixture f;
  ASSERT_EQ(f.Open("cdda://sr0/Track02.cda"), 1);
  // More than the ring holds at once, with frames to drop first.
  const int frames = 150000;
  std::vector<int16_t> out(2 * static_cast<std::size_t>(frames));
  ASSERT_EQ(f.decoder.Read(out.data(), frames, 11000), frames);
  EXPECT_EQ(FirstWrongFrame(out, kTrack2Start, 11000, frames), -1);
}

TEST(DecoderCda, ReadsStopAtTheTrackEnd) {
  CdaFixture f;
  ASSERT_EQ(f.Open("cdda://sr0/Track01.cda"), 1);
  const int length = f.format.FLengthFrames;
  std::vector<int16_t> out(2 * 2000, 123);
  // 500 frames of track 1 are left; track 2 is never read in its place.
  EXPECT_EQ(f.decoder.Read(out.data(), 2000, length - 500), 500);
  EXPECT_EQ(FirstWrongFrame(out, 0, length - 500, 500), -1);
  for (std::size_t i = 2 * 500; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_LT(f.drive.State().FHighestSectorRead, kTrack2Start);
  // Past the end: silence, nothing counted, nothing read.
  const int calls = f.drive.State().FReadCalls;
  std::fill(out.begin(), out.end(), 7);
  EXPECT_EQ(f.decoder.Read(out.data(), 2000, length + 40000), 0);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(f.drive.State().FReadCalls, calls);
}

TEST(DecoderCda, AFailedRawReadPlaysAsSilence) {
  CdaFixture f;
  ASSERT_EQ(f.Open("cdda://sr0/Track02.cda"), 1);
  f.drive.State().FBadSectors = {kTrack2Start + 25};
  hmtest::LogCapture log;
  std::vector<int16_t> out(2 * 11760 * 3);
  ASSERT_EQ(f.decoder.Read(out.data(), 11760 * 3, 0), 11760 * 3);
  EXPECT_EQ(FirstWrongFrame(out, kTrack2Start, 0, 11760), -1);
  for (int i = 2 * 11760; i < 2 * 11760 * 2; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 0) << i;
  std::vector<int16_t> third(out.begin() + 2 * 11760 * 2, out.end());
  EXPECT_EQ(FirstWrongFrame(third, kTrack2Start, 2 * 11760, 11760), -1);
  EXPECT_TRUE(log.Contains("ZRP-ERROR: can not read from the CD track"));
}

TEST(DecoderCda, TrackFiguresAndMedia) {
  CdaFixture f;
  EXPECT_EQ(f.decoder.GetTrackCount(), 0);
  EXPECT_EQ(f.decoder.GetTrackSeconds(0), 0);
  EXPECT_EQ(f.decoder.LockMedia(), 0);
  EXPECT_EQ(f.decoder.EjectMedia(), 0);
  EXPECT_EQ(f.decoder.IsMediaPresent(nullptr), 0);
  EXPECT_EQ(f.decoder.IsMediaPresent("cdda://sr0/"), 1);
  EXPECT_EQ(f.decoder.IsMediaPresent("/dev/sr0"), 0);  // only drives of the table
  EXPECT_EQ(f.decoder.GetSeconds(), 0.0f);

  ASSERT_EQ(f.Open("cdda://sr0/Track02.cda"), 1);
  EXPECT_EQ(f.decoder.GetTrackCount(), 2);
  EXPECT_EQ(f.decoder.GetTrackSeconds(0), 2);
  EXPECT_EQ(f.decoder.GetTrackSeconds(1), 4);
  EXPECT_EQ(f.decoder.GetTrackBytes(1), 300 * 2352);
  EXPECT_EQ(f.decoder.GetTrackBytes(2), 0);
  EXPECT_EQ(f.decoder.GetTrackSeconds(-1), 0);
  EXPECT_EQ(f.decoder.GetSeconds(), 4.0f);
  EXPECT_EQ(f.decoder.IsMediaPresent(nullptr), 1);
  EXPECT_EQ(f.decoder.UnlockMedia(), 1);
  EXPECT_EQ(f.drive.State().FLocked, 0);
  EXPECT_EQ(f.decoder.LockMedia(), 1);
  EXPECT_EQ(f.drive.State().FLocked, 1);
  EXPECT_EQ(f.decoder.LoadMedia(), 1);
  EXPECT_EQ(f.decoder.EjectMedia(), 1);
  EXPECT_STREQ(f.decoder.GetName(), "cda");
}

TEST(DecoderCda, CodecChainPlaysTrackPaths) {
  FakeCdDrive drive(Disc());
  CQVCodecChain chain(0);
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  ASSERT_EQ(chain.Open(wxString::FromUTF8("cdda://sr0/0501a202_Track02.cda$"), &request, 0, 4096), 1);
  EXPECT_EQ(request.FLengthFrames, kTrack2Frames);
  std::vector<int16_t> out(2 * 4096);
  ASSERT_EQ(chain.ReadBlock(out.data(), 4096, 20000), 4096);
  EXPECT_EQ(FirstWrongFrame(out, kTrack2Start, 20000, 4096), -1);
  chain.Close();
  EXPECT_EQ(drive.State().FLocked, 0);
}
