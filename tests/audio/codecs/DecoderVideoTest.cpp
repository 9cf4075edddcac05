#include "audio/codecs/DecoderVideo.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/StripesFolder.h"
#include "support/CdgWriter.h"
#include "support/FfmpegTool.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"
#include "support/ZipWriter.h"

namespace fs = std::filesystem;

namespace {

using hmtest::Wx;

// A picture buffer on a 16-byte boundary, followed by a guard zone that no
// picture may touch.
class Pixels {
 public:
  explicit Pixels(std::size_t bytes)
      : FSize(bytes), FData(static_cast<uint8_t*>(std::aligned_alloc(64, Total(bytes))), &std::free) {
    std::fill(FData.get(), FData.get() + Total(bytes), uint8_t{0xA5});
  }
  uint8_t* Get() const { return FData.get(); }
  bool GuardIntact() const {
    return std::all_of(FData.get() + FSize, FData.get() + Total(FSize), [](uint8_t b) { return b == 0xA5; });
  }
  // A fingerprint of the picture's bytes.
  std::size_t Hash() const {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(FData.get()), FSize));
  }

 private:
  static std::size_t Total(std::size_t bytes) { return (bytes + 64 + 63) / 64 * 64; }
  std::size_t FSize;
  std::unique_ptr<uint8_t, decltype(&std::free)> FData;
};

// Every picture of the open file from its start: picture time -> fingerprint.
std::map<double, std::size_t> AllPictures(CDecoderVideo& video) {
  Pixels pixels(static_cast<std::size_t>(video.GetWidth()) * video.GetHeight() * 4);
  std::map<double, std::size_t> out;
  double time = -1.0;
  while (video.seekTo(pixels.Get(), &time, -1)) out[time] = pixels.Hash();
  return out;
}

// The picture of the sequence whose time is nearest to time.
std::size_t PictureAt(const std::map<double, std::size_t>& pictures, double time) {
  auto best = pictures.begin();
  for (auto it = pictures.begin(); it != pictures.end(); ++it)
    if (std::fabs(it->first - time) < std::fabs(best->first - time)) best = it;
  return best->second;
}

// Sound of the file as a deck reads it (16-bit stereo blocks at 44,100 Hz),
// through a chain of the given owner.
std::vector<int16_t> DeckSound(int owner, const std::string& path, int* lengthFrames = nullptr) {
  CQVCodecChain chain(owner);
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  EXPECT_EQ(chain.Open(Wx(path), &request, 0, 44100), 1) << path;
  if (lengthFrames) *lengthFrames = request.FLengthFrames;
  std::vector<int16_t> out(44100 * 2);
  EXPECT_EQ(chain.ReadBlock(out.data(), 44100, 44100), 44100);
  return out;
}

double Loudness(const std::vector<int16_t>& samples) {
  double sum = 0.0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// A CD+G file and the MP3 of the same name beside it.
void MakeKaraokePair(const std::string& cdg, const std::string& mp3, double seconds) {
  ASSERT_TRUE(hmtest::WriteCdg(cdg, seconds));
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=330:sample_rate=44100:d=" + std::to_string(seconds),
                                 "-c:a", "libmp3lame", "-b:a", "96k", mp3}));
}

struct VideoCase {
  const char* name;
  std::vector<std::string> encode;  // ffmpeg arguments after the two inputs
  int rate;                         // the sound's rate
  bool cdgLike = false;
};

}  // namespace

// Music videos: the sound plays through a deck's chain exactly as through the
// sound-only decoder, and pictures come at the times asked for, equal to the
// pictures of a run from the start, forwards and backwards, whatever time the
// file's streams start at.
TEST(DecoderVideo, MusicVideosGiveSoundAndPicturesAtTheAskedTimes) {
  const VideoCase cases[] = {
      {"clip.mkv", {"-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-ar", "48000", "-output_ts_offset", "1.2"},
       48000},
      {"clip.mp4", {"-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-c:a", "aac", "-ar", "44100"}, 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hmtest::TempFolder folder;
    const std::string path = folder / c.name;
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
                                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4"};
    args.insert(args.end(), c.encode.begin(), c.encode.end());
    args.push_back(path);
    ASSERT_TRUE(hmtest::RunFfmpeg(args));

    int length = 0;
    const std::vector<int16_t> deck = DeckSound(0, path, &length);
    EXPECT_EQ(deck, DeckSound(kCodecOwnerSampler, path));  // the sampler has no video decoder
    EXPECT_GT(Loudness(deck), 1000.0);
    // Frames at the rate the player asked for. (A file whose streams start late
    // is reported longer by that much: the container's duration counts from 0.)
    if (c.rate == 44100) {
      EXPECT_NEAR(length, 4 * 44100, 4410);
    }

    CQVCodecChain chain(1);
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(chain.Open(Wx(path), &request, 0, 44100), 1);
    CDecoderVideo* video = GetVideoDecoder(1);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(chain.GetOpenFormat().FSampleRate, c.rate);
    EXPECT_EQ(video->FStateBits.exchange(0), CDecoderVideo::kStateOpened);
    EXPECT_EQ(video->IsCdg(), 0);
    EXPECT_EQ(video->GetAudioSampleRate(), c.rate);
    EXPECT_EQ(video->GetWidth(), 320);
    EXPECT_EQ(video->GetHeight(), 240);
    EXPECT_NEAR(video->GetFrameRate(), 25.0, 1e-9);

    const std::map<double, std::size_t> pictures = AllPictures(*video);
    ASSERT_GE(pictures.size(), 95u);
    EXPECT_NEAR(pictures.begin()->first, 0.0, 0.05);  // relative to the first sound frame
    EXPECT_NEAR(video->GetStartTime(), pictures.begin()->first + (c.rate == 48000 ? 1.2 : 0.0), 0.05);

    Pixels pixels(320 * 240 * 4);
    // Forward within what was read (to a key picture already passed) the
    // decoder goes on instead of seeking; the pictures are the same.
    const struct {
      double target;
      bool onward;
    } moves[] = {{2.0, false}, {0.6, false}, {3.2, false}, {1.0, false}, {1.1, true}, {1.16, true}};
    for (const auto& [target, onward] : moves) {
      double time = -1.0;
      hmtest::LogCapture log;
      ASSERT_EQ(video->seekTo(pixels.Get(), &time, static_cast<int>(target * c.rate)), 1) << target;
      EXPECT_EQ(log.Contains("(on from here)"), onward) << target;
      EXPECT_NEAR(time, target, 0.13) << target;
      EXPECT_EQ(PictureAt(pictures, time), pixels.Hash()) << target << " " << time;
    }
    // Another output size and format: the scaler follows, the buffer is not overrun.
    video->SetOutputFormat(160, 120, 3);
    Pixels small(160 * 120 * 3);
    double time = -1.0;
    EXPECT_EQ(video->seekTo(small.Get(), &time, -1), 1);
    EXPECT_TRUE(small.GuardIntact());
    EXPECT_EQ(video->seekTo(pixels.Get() + 4, &time, -1), 0);  // not on a 16-byte boundary
    // A buffer sized for a smaller picture is refused, not overrun.
    EXPECT_EQ(video->seekTo(small.Get(), &time, -1, 160 * 120 * 3 - 1), 0);
    EXPECT_TRUE(small.GuardIntact());
    EXPECT_EQ(video->seekTo(small.Get(), &time, -1, 160 * 120 * 3), 1);

    chain.Close();
    EXPECT_EQ(video->FStateBits.load(), CDecoderVideo::kStateClosed);
    EXPECT_EQ(video->GetWidth(), -1);
    EXPECT_EQ(video->GetFrameRate(), 0.0);
    EXPECT_EQ(video->GetAudioSampleRate(), 44100);
    EXPECT_EQ(video->seekTo(pixels.Get(), &time, -1), 0);
  }
}

TEST(DecoderVideo, FilesWithoutBothStreamsAreRefused) {
  hmtest::TempFolder folder;
  const std::string silent = folder / "silent.mkv";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4", silent}));
  const std::string cover = folder / "cover.mp4";  // sound with a cover picture
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=1", "-f", "lavfi", "-i", "color=red:size=64x48:d=0.1",
                                 "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "png", "-frames:v", "1",
                                 "-disposition:v", "attached_pic", cover}));
  const std::string lone = folder / "lone.cdg";
  ASSERT_TRUE(hmtest::WriteCdg(lone, 1.0));
  const struct {
    std::string path;
    int chainOpens;  // through the sound-only decoder
    const char* logged;
  } cases[] = {
      {silent, 0, "error - OpenAudioStream"},
      {cover, 1, "error - couldn't find a video stream [v]"},
      {lone, 0, "error - OpenAudioStream"},
  };
  for (const auto& c : cases) {
    hmtest::LogCapture log;
    CDecoderVideo video(-1);
    TQVAudioFormat format{};
    EXPECT_EQ(video.Open(Wx(c.path), &format, 0), 0) << c.path;
    EXPECT_TRUE(log.Contains(c.logged)) << c.path;
    EXPECT_EQ(video.FStateBits.load(), 0) << c.path;
    CQVCodecChain chain(2);
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    EXPECT_EQ(chain.Open(Wx(c.path), &request, 0, 4096), c.chainOpens) << c.path;
  }
  EXPECT_EQ(GetVideoDecoder(-1), nullptr);  // a clip player's decoder is in no table
}

// A CD+G file plays its graphics with the sound of the MP3 beside it; every
// reposition, backwards ones re-opening the graphics, gives exactly the
// picture a run from the start shows at that time.
TEST(DecoderVideo, KaraokeGraphicsFollowSeeksBothWays) {
  hmtest::TempFolder folder;
  const std::string mp3 = folder / "song.mp3";
  MakeKaraokePair(folder / "song.cdg", mp3, 7.0);
  CQVCodecChain chain(0);
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  ASSERT_EQ(chain.Open(Wx(mp3), &request, 0, 44100), 1);  // the chain turns to the graphics
  CDecoderVideo* video = GetVideoDecoder(0);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->IsCdg(), 1);
  EXPECT_EQ(video->GetWidth(), hmtest::kCdgWidth);
  EXPECT_EQ(video->GetHeight(), hmtest::kCdgHeight);
  EXPECT_NEAR(video->GetFrameRate(), 300.0, 1e-9);
  EXPECT_NEAR(request.FLengthFrames, 7 * 44100, 4410);
  std::vector<int16_t> sound(44100 * 2);
  ASSERT_EQ(chain.ReadBlock(sound.data(), 44100, 44100), 44100);
  EXPECT_EQ(sound, DeckSound(kCodecOwnerSampler, mp3));

  const std::map<double, std::size_t> pictures = AllPictures(*video);
  ASSERT_GE(pictures.size(), 2000u);
  Pixels pixels(hmtest::kCdgWidth * hmtest::kCdgHeight * 4);
  hmtest::LogCapture log;
  for (double target : {3.0, 1.2, 5.5, 5.0, 0.4, 6.5}) {
    double time = -1.0;
    ASSERT_EQ(video->seekTo(pixels.Get(), &time, static_cast<int>(target * 44100)), 1) << target;
    EXPECT_NEAR(time, target, 0.01) << target;
    EXPECT_EQ(PictureAt(pictures, time), pixels.Hash()) << target;
  }
  EXPECT_TRUE(log.Contains("CDecoderVideo -- seekTo = 0.400000 s"));
  EXPECT_FALSE(log.Contains("ERROR"));

  // An MP3 that is missing leaves the graphics without sound: refused.
  chain.Close();
  fs::remove(mp3);
  EXPECT_EQ(video->Open(Wx(folder / "song.cdg"), &request, 0), 0);
}

// Two players open the same karaoke archive at once: each unpacks it into its
// own folder, plays it and removes only its own files when it closes.
TEST(DecoderVideo, TwoPlayersPlayOneKaraokeArchive) {
  hmtest::TempFolder folder;
  MakeKaraokePair(folder / "pair.cdg", folder / "pair.mp3", 3.0);
  const std::string stripes = folder / "Stripes";
  fs::create_directory(stripes);
  SetStripesFolder(Wx(stripes));
  for (const char* stem : {"Song", "SONG"}) {
    const bool upper = std::string(stem) == "SONG";
    const std::string archive = folder / (std::string(stem) + ".zip");
    ASSERT_TRUE(hmtest::WriteZip(archive, {{std::string("k/") + stem + (upper ? ".MP3" : ".mp3"),
                                            hmtest::TempFolder::ReadFile(folder / "pair.mp3")},
                                           {std::string("k/") + stem + (upper ? ".CDG" : ".cdg"),
                                            hmtest::TempFolder::ReadFile(folder / "pair.cdg")}}));
    auto one = std::make_unique<CQVCodecChain>(0);
    auto two = std::make_unique<CQVCodecChain>(1);
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(one->Open(Wx(archive), &request, 0, 44100), 1) << stem;
    ASSERT_EQ(two->Open(Wx(archive), &request, 0, 44100), 1) << stem;
    EXPECT_EQ(GetVideoDecoder(0)->IsCdg(), 1);
    EXPECT_EQ(GetVideoDecoder(1)->IsCdg(), 1);
    one.reset();
    Pixels pixels(hmtest::kCdgWidth * hmtest::kCdgHeight * 4);
    double time = -1.0;
    EXPECT_EQ(GetVideoDecoder(1)->seekTo(pixels.Get(), &time, -1), 1);
    std::vector<int16_t> sound(4096 * 2);
    EXPECT_EQ(two->ReadBlock(sound.data(), 4096, 44100), 4096);
    EXPECT_GT(Loudness(sound), 1000.0);
    two.reset();
    EXPECT_TRUE(fs::is_empty(stripes)) << stem;
  }
  SetStripesFolder(wxString());
}

// The deck reports its position; the video side hears it through the
// callback it installed, in seconds of 44,100 frames.
TEST(DecoderVideo, PositionReachesTheInstalledCallback) {
  struct Heard {
    void* owner = nullptr;
    float seconds = -1.0f;
    int flag = -1;
    int calls = 0;
  } heard;
  CDecoderVideo video(5);
  video.SyncPosition(44100, 1);  // nothing installed: nothing happens
  video.FOwner = &heard;
  video.FPositionCallback = [](void* owner, float seconds, int flag) {
    auto* h = static_cast<Heard*>(owner);
    h->owner = owner;
    h->seconds = seconds;
    h->flag = flag;
    ++h->calls;
  };
  video.SyncPosition(3 * 44100 + 22050, 7);
  EXPECT_EQ(heard.calls, 1);
  EXPECT_EQ(heard.owner, &heard);
  EXPECT_FLOAT_EQ(heard.seconds, 3.5f);
  EXPECT_EQ(heard.flag, 7);
}

// A deck loading and unloading songs while the video thread pulls pictures
// from its decoder: nothing the video thread uses is freed under it (run
// under the thread sanitizer as well).
TEST(DecoderVideo, UnloadDuringPictureDecoding) {
  hmtest::TempFolder folder;
  MakeKaraokePair(folder / "k.cdg", folder / "k.mp3", 4.0);
  const std::string clip = folder / "clip.mkv";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
                                 "sine=d=3", "-c:v", "mpeg4", "-c:a", "libmp3lame", clip}));
  CQVCodecChain deck(2);
  CDecoderVideo* video = GetVideoDecoder(2);
  ASSERT_NE(video, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> pictures{0};
  std::thread videoThread([&] {
    Pixels pixels(320 * 240 * 4);  // room for either file
    int step = 0;
    while (!stop) {
      if (video->FStateBits.exchange(0) & CDecoderVideo::kStateOpened) step = 0;
      double time = 0.0;
      const int target = (step % 5 == 4) ? (step * 7919) % (3 * 44100) : -1;
      if (video->seekTo(pixels.Get(), &time, target)) ++pictures;
      ++step;
    }
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int loads = 0;
  std::vector<int16_t> block(4096 * 2);
  while (std::chrono::steady_clock::now() < end) {
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(deck.Open(Wx(loads % 2 ? clip : folder / "k.mp3"), &request, 0, 4096), 1);
    deck.ReadBlock(block.data(), 4096, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(loads % 3 * 5));
    deck.Close();
    ++loads;
  }
  stop = true;
  videoThread.join();
  EXPECT_GE(loads, 4);
  EXPECT_GT(pictures.load(), 0);
}
