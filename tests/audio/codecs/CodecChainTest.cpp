#include "audio/codecs/CodecChain.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/codecs/DecoderVideo.h"
#include "audio/codecs/Resample.h"
#include "audio/codecs/StripesFolder.h"
#include "common/QVFileSystem.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"

namespace {

using hmtest::Wx;

// Integer sample values (unsigned for 8 bits) that differ per frame and
// channel; 32-bit samples are floats in -1..1.
int32_t RawValue(int bits, int64_t frame, int channel) {
  switch (bits) {
    case 8: return static_cast<int32_t>((frame * 3 + channel * 40) % 256);
    case 16: return static_cast<int32_t>((frame * 7 + channel * 5000) % 60000 - 30000);
    case 24: return static_cast<int32_t>((frame * 1001 + channel * 1000000) % 16000000 - 8000000);
    default: return 0;
  }
}

float FloatValue(int bits, int64_t frame, int channel) {
  switch (bits) {
    case 8: return static_cast<float>(RawValue(8, frame, channel) - 128) * 0.0078125f;
    case 16: return static_cast<float>(RawValue(16, frame, channel)) * 0.000030518f;
    case 24: return static_cast<float>(RawValue(24, frame, channel)) / 8388608.0f;
    default: return static_cast<float>((frame * 13 + channel * 300) % 2000 - 1000) / 1000.0f;
  }
}

struct FakeSpec {
  int rate = 44100;
  int channels = 2;
  int bits = 16;
  int bigEndian = 0;
  int64_t length = 100000;
  std::string suffix = "fake";
  std::vector<float> fixed;  // 32-bit samples cycled from this table when given
};

// A decoder of generated ramps in any layout, recording what it was asked.
class FakeDecoder : public CBaseCodec {
 public:
  explicit FakeDecoder(FakeSpec spec) : CBaseCodec(kCodecOwnerSampler), FSpec(std::move(spec)) {}

  int Open(const wxString& path, TQVAudioFormat* format, int) override {
    if (FOpen || !QVFileSystem::WxEndsWithNoCase(path, Wx(FSpec.suffix))) return 0;
    OpenedPath = path.utf8_string();
    *format = TQVAudioFormat{FSpec.rate, FSpec.channels, FSpec.bits, FSpec.bits, 0, FSpec.length};
    FOpen = 1;
    FPosition = 0;
    return 1;
  }
  int Read(void* buffer, int frames, int64_t position) override {
    if (!FOpen) return 0;
    LastFrames = frames;
    LastPosition = position;
    if (Active.fetch_add(1) > 0) Overlapped = true;
    if (position != -1) FPosition = position;
    const int n = static_cast<int>(std::clamp<int64_t>(FSpec.length - FPosition, 0, frames));
    const int bytes = FSpec.bits / 8;
    auto* out = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < FSpec.channels; ++c) {
        unsigned char* s = out + (static_cast<std::size_t>(i) * FSpec.channels + c) * bytes;
        uint32_t v;
        if (FSpec.bits == 32) {
          const float f = FSpec.fixed.empty()
                              ? FloatValue(32, FPosition + i, c)
                              : FSpec.fixed[((FPosition + i) * FSpec.channels + c) % FSpec.fixed.size()];
          std::memcpy(&v, &f, 4);
        } else {
          v = static_cast<uint32_t>(RawValue(FSpec.bits, FPosition + i, c));
        }
        for (int b = 0; b < bytes; ++b)
          s[FSpec.bigEndian ? bytes - 1 - b : b] = static_cast<unsigned char>(v >> (8 * b));
      }
    FPosition += n;
    std::this_thread::yield();
    Active.fetch_sub(1);
    return n;
  }
  int Write(const void*, int) override { return 0; }
  int IsBigEndian() override { return FSpec.bigEndian; }
  float GetSeconds() override { return FOpen ? static_cast<float>(FSpec.length) / FSpec.rate : 0.0f; }
  void Close() override { FOpen = 0; }
  const char* GetName() override { return "fake"; }

  std::string OpenedPath;
  int LastFrames = -1;
  int64_t LastPosition = -2;
  // Reads running at once across all fakes.
  static inline std::atomic<int> Active{0};
  static inline std::atomic<bool> Overlapped{false};

 private:
  FakeSpec FSpec;
  int FOpen = 0;
  int64_t FPosition = 0;
};

struct ChainFixture {
  hmtest::TempFolder folder;
  std::string path = folder / "track.fake";
  CQVCodecChain chain{kCodecOwnerSampler};
  FakeDecoder* fake = nullptr;

  explicit ChainFixture(FakeSpec spec) {
    hmtest::TempFolder::WriteFile(path, "x");
    fake = new FakeDecoder(std::move(spec));
    EXPECT_EQ(chain.RegisterDecoder(fake), 1);
  }
  int Open(TQVAudioFormat* request, int maxFrames = 8192) { return chain.Open(Wx(path), request, 0, maxFrames); }
};

}  // namespace

// Every layout the chain converts, read at a position: values, channel
// mapping, the frames asked of the decoder, the length and the result.
TEST(CodecChain, ConvertsEveryLayoutToRequestedFloatFrames) {
  constexpr int kFrames = 1000;
  constexpr int kPosition = 3000;
  for (int bits : {8, 16, 24, 32})
    for (int bigEndian : {0, 1})
      for (int channels : {1, 2, 6})
        for (int rate : {22050, 44100, 48000}) {
          SCOPED_TRACE(testing::Message() << bits << " bits, big-endian " << bigEndian << ", " << channels
                                          << " channels, " << rate << " Hz");
          FakeSpec spec;
          spec.rate = rate;
          spec.channels = channels;
          spec.bits = bits;
          spec.bigEndian = bigEndian;
          ChainFixture f(spec);
          TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
          ASSERT_EQ(f.Open(&request), 1);
          EXPECT_EQ(request.FLengthFrames, ResampledLength(rate, spec.length, 44100));

          std::vector<float> out(kFrames * 2, 9.0f);
          const int got = f.chain.Read(out.data(), kFrames, kPosition);
          EXPECT_EQ(got, kFrames);
          if (rate == 44100) {
            EXPECT_EQ(f.fake->LastFrames, kFrames);
            EXPECT_EQ(f.fake->LastPosition, kPosition);
            for (int i = 0; i < kFrames; ++i)
              for (int j = 0; j < 2; ++j)
                ASSERT_FLOAT_EQ(out[i * 2 + j], FloatValue(bits, kPosition + i, std::min(j, channels - 1)))
                    << "frame " << i;
            continue;
          }
          // Converted: the same as converting the float values of the
          // requested channels, which need no sample conversion.
          FakeSpec floats = spec;
          floats.bits = 32;
          floats.bigEndian = 0;
          floats.channels = 2;
          for (int i = 0; i < spec.length; ++i)
            for (int j = 0; j < 2; ++j) floats.fixed.push_back(FloatValue(bits, i, std::min(j, channels - 1)));
          ChainFixture reference(floats);
          TQVAudioFormat again{44100, 2, 32, 32, 0, 0};
          ASSERT_EQ(reference.Open(&again), 1);
          std::vector<float> expected(kFrames * 2);
          ASSERT_EQ(reference.chain.Read(expected.data(), kFrames, kPosition), kFrames);
          for (int i = 0; i < kFrames * 2; ++i) ASSERT_NEAR(out[i], expected[i], 1e-6f) << "value " << i;
        }
}

TEST(CodecChain, ReadsIntoOtherChannelCounts) {
  FakeSpec spec;
  spec.channels = 2;
  ChainFixture f(spec);
  TQVAudioFormat request{44100, 6, 32, 32, 0, 0};
  ASSERT_EQ(f.Open(&request), 1);
  std::vector<float> out(300 * 6);
  ASSERT_EQ(f.chain.Read(out.data(), 300, 10), 300);
  for (int i = 0; i < 300; ++i)
    for (int j = 0; j < 6; ++j) ASSERT_FLOAT_EQ(out[i * 6 + j], FloatValue(16, 10 + i, std::min(j, 1)));
}

TEST(CodecChain, MatchingSixteenBitFramesPassBitExact) {
  for (int bigEndian : {0, 1}) {
    FakeSpec spec;
    spec.bigEndian = bigEndian;
    ChainFixture f(spec);
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(f.Open(&request), 1);
    std::vector<int16_t> out(4410 * 2);
    ASSERT_EQ(f.chain.ReadBlock(out.data(), 4410, 44100), 4410);
    EXPECT_EQ(f.fake->LastFrames, 4410);
    for (int i = 0; i < 4410; ++i)
      for (int c = 0; c < 2; ++c) ASSERT_EQ(out[i * 2 + c], RawValue(16, 44100 + i, c)) << bigEndian;
  }
}

TEST(CodecChain, SixteenBitReadRoundsAndClamps) {
  FakeSpec spec;
  spec.bits = 32;
  spec.fixed = {1.5f, -1.5f, 1.0f, -1.0f, 0.5f, 0.0f};
  ChainFixture f(spec);
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  ASSERT_EQ(f.Open(&request), 1);
  std::vector<int16_t> out(300 * 2);
  ASSERT_EQ(f.chain.ReadBlock(out.data(), 300, 0), 300);
  const int16_t expected[] = {32767, -32768, 32767, -32767, 16384, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(CodecChain, MissingFramesAtTheEndAreSilence) {
  FakeSpec spec;
  spec.length = 1000;
  ChainFixture f(spec);
  TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
  ASSERT_EQ(f.Open(&request), 1);
  std::vector<float> out(600 * 2, 9.0f);
  EXPECT_EQ(f.chain.Read(out.data(), 600, 700), 300);
  EXPECT_FLOAT_EQ(out[299 * 2], FloatValue(16, 999, 0));
  for (int i = 300 * 2; i < 600 * 2; ++i) ASSERT_EQ(out[i], 0.0f) << i;

  // In every sample format, converted or not: past the last delivered frame
  // comes silence, and the last frame is blended with nothing else.
  for (int bits : {8, 16, 24, 32})
    for (int rate : {44100, 48000}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << rate << " Hz");
      FakeSpec layout;
      layout.length = 1000;
      layout.bits = bits;
      layout.rate = rate;
      ChainFixture g(layout);
      TQVAudioFormat floats{44100, 2, 32, 32, 0, 0};
      ASSERT_EQ(g.Open(&floats), 1);
      const int got = g.chain.Read(out.data(), 600, 700);
      // Frames whose source position lies before the end are delivered.
      EXPECT_EQ(got, static_cast<int>(std::ceil(1000 * 44100.0 / rate - 700)));
      if (rate == 44100) {
        EXPECT_FLOAT_EQ(out[(got - 1) * 2], FloatValue(bits, 999, 0));
      }
      for (int i = got * 2; i < 600 * 2; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    }
}

// Reads that follow each other continue one conversion: the blocks of a
// 48 kHz 1 kHz sine read at 44.1 kHz join into the one long read.
TEST(CodecChain, ConsecutiveConvertedReadsJoinSeamlessly) {
  FakeSpec spec;
  spec.rate = 48000;
  spec.bits = 32;
  spec.length = 48000 * 3;
  for (int i = 0; i < 48; ++i)  // one period of 1 kHz at 48 kHz, both channels
    spec.fixed.insert(spec.fixed.end(), 2, static_cast<float>(0.8 * std::sin(2.0 * M_PI * i / 48.0)));
  constexpr int kTotal = 44100 * 2;
  const auto readAll = [&](int block) {
    ChainFixture f(spec);
    TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
    EXPECT_EQ(f.Open(&request, kTotal), 1);
    std::vector<float> out(kTotal * 2);
    for (int at = 0; at + block <= kTotal; at += block)
      EXPECT_EQ(f.chain.Read(out.data() + at * 2, block, at), block) << at;
    return out;
  };
  const std::vector<float> whole = readAll(kTotal);
  for (int i = 100; i < kTotal; ++i)  // past the onset from silence
    ASSERT_NEAR(whole[i * 2], 0.8 * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0), 1e-4) << i;
  for (int block : {1024, 44100}) {
    const std::vector<float> blocks = readAll(block);
    double worst = 0.0;
    for (std::size_t i = 0; i < kTotal / block * block * 2; ++i)
      worst = std::max(worst, std::fabs(double(blocks[i]) - whole[i]));
    EXPECT_LT(worst, 1e-6) << "blocks of " << block;
  }

  // A read elsewhere gives the frames a read from the start gives there.
  ChainFixture f(spec);
  TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
  ASSERT_EQ(f.Open(&request, kTotal), 1);
  std::vector<float> out(1024 * 2);
  ASSERT_EQ(f.chain.Read(out.data(), 1024, 0), 1024);
  for (int at : {30001, 17, 88200 - 1024}) {
    ASSERT_EQ(f.chain.Read(out.data(), 1024, at), 1024);
    for (int i = 0; i < 1024 * 2; ++i) ASSERT_NEAR(out[i], whole[at * 2 + i], 1e-6) << at << ", value " << i;
  }
}

// A sweep at the file's rate, read at 44.1 kHz in blocks, against the same
// sweep computed at 44.1 kHz (an ideal conversion): the error stays 90 dB
// below the signal, and the level stays within 0.2 dB up to the sweep's top.
TEST(CodecChain, RateConversionIsCloseToIdeal) {
  const struct {
    int rate;
    double topHz;
  } cases[] = {{48000, 18000}, {96000, 18000}, {32000, 15000}, {22050, 10000}};
  constexpr double kSeconds = 3.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    // 20 Hz up to the top, the phase as a function of time in seconds.
    const auto sweep = [&](double t) {
      return 0.5 * std::sin(2 * M_PI * (20.0 * t + (c.topHz - 20.0) * t * t / (2 * kSeconds)));
    };
    FakeSpec spec;
    spec.rate = c.rate;
    spec.bits = 32;
    spec.length = static_cast<int>(c.rate * kSeconds);
    for (int i = 0; i < spec.length; ++i)
      spec.fixed.insert(spec.fixed.end(), 2, static_cast<float>(sweep(static_cast<double>(i) / c.rate)));
    ChainFixture f(spec);
    TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
    ASSERT_EQ(f.Open(&request, 4410), 1);
    std::vector<float> out(request.FLengthFrames * 2);
    for (int at = 0; at + 4410 <= request.FLengthFrames; at += 4410)
      ASSERT_EQ(f.chain.Read(out.data() + at * 2, 4410, at), 4410);
    // Tenths of a second away from the ends, where the sweep starts and stops.
    double error = 0, signal = 0, lowest = 0, highest = 0;
    for (int block = 1; block + 1 < kSeconds * 10; ++block) {
      double got = 0, ideal = 0;
      for (int i = block * 4410; i < (block + 1) * 4410; ++i) {
        const double x = sweep(i / 44100.0);
        error += (out[i * 2] - x) * (out[i * 2] - x);
        ideal += x * x;
        got += double(out[i * 2]) * out[i * 2];
      }
      signal += ideal;
      lowest = std::min(lowest, 10 * std::log10(got / ideal));
      highest = std::max(highest, 10 * std::log10(got / ideal));
    }
    const double snr = 10 * std::log10(signal / error);
    std::printf("%d Hz: %.1f dB from ideal, level %+.3f .. %+.3f dB\n", c.rate, snr, lowest, highest);
    EXPECT_GT(snr, 90.0);
    EXPECT_GT(lowest, -0.2);
    EXPECT_LT(highest, 0.2);
  }
}

TEST(CodecChain, RefusedReadsTouchNothing) {
  ChainFixture f(FakeSpec{});
  std::vector<float> out(4096 * 2, 9.0f);
  EXPECT_EQ(f.chain.Read(out.data(), 1000, 0), 0);  // nothing open
  TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
  ASSERT_EQ(f.Open(&request, 2048), 1);
  EXPECT_EQ(f.chain.Read(nullptr, 1000, 0), 0);
  EXPECT_EQ(f.chain.Read(out.data(), 255, 0), 0);
  EXPECT_EQ(f.chain.Read(out.data(), 1000, -1), 0);
  EXPECT_EQ(f.chain.Read(out.data(), 2049, 0), 0);  // more than the chain was opened for
  std::vector<int16_t> block(4096 * 2, 7);
  EXPECT_EQ(f.chain.ReadBlock(block.data(), 2049, 0), 0);
  EXPECT_EQ(f.fake->LastFrames, -1);
  EXPECT_EQ(out[0], 9.0f);
  EXPECT_EQ(block[0], 7);
  EXPECT_EQ(f.chain.Read(out.data(), 2048, 0), 2048);
}

TEST(CodecChain, OpenStateAndRegistration) {
  ChainFixture f(FakeSpec{});
  TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
  ASSERT_EQ(f.Open(&request), 1);
  EXPECT_EQ(f.Open(&request), 0);  // already open
  EXPECT_EQ(f.chain.IsOpen(), 1);
  auto* extra = new FakeDecoder(FakeSpec{});
  EXPECT_EQ(f.chain.RegisterDecoder(extra), 0);
  EXPECT_FLOAT_EQ(f.chain.GetSeconds(), 100000.0f / 44100.0f);
  f.chain.Close();
  EXPECT_EQ(f.chain.GetSeconds(), 0.0f);
  EXPECT_EQ(f.chain.RegisterDecoder(extra), 1);
  EXPECT_EQ(f.chain.RegisterDecoder(nullptr), 0);
  int accepted = 0;
  for (int i = 0; i < CQVCodecChain::kMaxCodecs; ++i) {
    auto* more = new FakeDecoder(FakeSpec{});
    if (f.chain.RegisterDecoder(more)) ++accepted;
    else delete more;
  }
  EXPECT_EQ(accepted, CQVCodecChain::kMaxCodecs - 6);  // FFmpeg, WAV, AIFF, CD and two fakes were there
  ASSERT_EQ(f.Open(&request), 1);
  EXPECT_EQ(f.fake->OpenedPath, f.path);  // the first decoder that takes the file wins
}

TEST(CodecChain, RefusesWhatNoDecoderTakes) {
  hmtest::TempFolder folder;
  CQVCodecChain chain(kCodecOwnerSampler);
  TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
  {
    hmtest::LogCapture log;
    EXPECT_EQ(chain.Open(Wx(folder / "missing.wav"), &request, 0, 4096), 0);
    EXPECT_EQ(chain.Open(Wx(folder.Path() + "/"), &request, 0, 4096), 0);  // a folder
    EXPECT_TRUE(log.Messages().empty());
  }
  hmtest::TempFolder::WriteFile(folder / "noise.wav", "not a wave file at all");
  hmtest::LogCapture log;
  EXPECT_EQ(chain.Open(Wx(folder / "noise.wav"), &request, 0, 4096), 0);
  EXPECT_TRUE(log.Contains("no suitable codec found"));
  EXPECT_EQ(chain.IsOpen(), 0);
}

TEST(CodecChain, RefusesDecodersReportingUnusableFormats) {
  const struct {
    int rate, channels, bits;
  } cases[] = {{0, 2, 16}, {44100, 0, 16}, {44100, 33, 16}, {44100, 2, 12}, {5000000, 2, 16}};
  for (const auto& c : cases) {
    FakeSpec spec;
    spec.rate = c.rate;
    spec.channels = c.channels;
    spec.bits = c.bits;
    ChainFixture f(spec);
    TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
    EXPECT_EQ(f.Open(&request), 0) << c.rate << " " << c.channels << " " << c.bits;
  }
}

TEST(CodecChain, PathRewrites) {
  hmtest::TempFolder folder;
  hmtest::TempFolder::WriteFile(folder / "a.mp3", "x");
  hmtest::TempFolder::WriteFile(folder / "a.cdg", "x");
  hmtest::TempFolder::WriteFile(folder / "b.MP3", "x");
  hmtest::TempFolder::WriteFile(folder / "b.CDG", "x");
  hmtest::TempFolder::WriteFile(folder / "c.mp3", "x");
  hmtest::TempFolder::WriteFile(folder / "d.mpe", "x");
  const struct {
    int owner;
    const char* file;
    const char* accepts;  // what the fake decoder takes
    std::string opened;
  } cases[] = {
      {0, "a.mp3", "", folder / "a.cdg"},            // a video decoder is there: the graphics open
      {0, "b.MP3", "", folder / "b.CDG"},            // upper-case sibling
      {0, "c.mp3", "", folder / "c.mp3"},            // no sibling
      {kCodecOwnerSampler, "a.mp3", "", folder / "a.mp3"},  // no video decoder: the MP3 itself
      {0, "a.mp3", "mp3", folder / "a.mp3"},         // nobody takes the graphics: back to the MP3
      {0, "d.mpe", "", "lh:/" + (folder / "d.mpe")},  // wrapped media
  };
  for (const auto& c : cases) {
    CQVCodecChain chain(c.owner);
    FakeSpec spec;
    spec.suffix = c.accepts;
    auto* fake = new FakeDecoder(spec);
    ASSERT_EQ(chain.RegisterDecoder(fake), 1);
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    EXPECT_EQ(chain.Open(Wx(folder / c.file), &request, 0, 4096), 1) << c.file;
    EXPECT_EQ(fake->OpenedPath, c.opened) << c.owner << " " << c.file;
  }
}

TEST(CodecChain, KaraokeArchiveFailsCleanly) {
  hmtest::TempFolder folder;
  const std::string stripes = folder / "Stripes";
  std::filesystem::create_directory(stripes);
  hmtest::TempFolder::WriteFile(folder / "song.zip", "PK");
  CQVCodecChain chain(0);
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  SetStripesFolder(wxString());
  EXPECT_EQ(chain.Open(Wx(folder / "song.zip"), &request, 0, 4096), 0);
  SetStripesFolder(Wx(stripes));
  EXPECT_EQ(GetStripesFolder(), Wx(stripes + "/"));
  hmtest::LogCapture log;
  EXPECT_EQ(chain.Open(Wx(folder / "song.zip"), &request, 0, 4096), 0);
  EXPECT_TRUE(log.Contains("no suitable codec found"));
  EXPECT_TRUE(std::filesystem::is_empty(stripes));  // the chain's own folder is gone again
  SetStripesFolder(wxString());
}

TEST(CodecChain, VideoDecoderTable) {
  EXPECT_EQ(GetVideoDecoder(-1), nullptr);
  EXPECT_EQ(GetVideoDecoder(kVideoDecoderSlots), nullptr);
  {
    CQVCodecChain deck(3);
    CDecoderVideo* video = GetVideoDecoder(3);
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(video->GetName(), "ffmpeg-video");
    CQVCodecChain sampler(kCodecOwnerSampler);
    EXPECT_EQ(GetVideoDecoder(kCodecOwnerSampler), nullptr);
  }
  EXPECT_EQ(GetVideoDecoder(3), nullptr);
}

TEST(CodecChain, DecoderWorkOfAllChainsIsSerialised) {
  FakeSpec spec;
  spec.rate = 48000;  // converted reads, which take the lock
  ChainFixture a(spec);
  ChainFixture b(spec);
  TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
  ASSERT_EQ(a.Open(&request), 1);
  ASSERT_EQ(b.Open(&request), 1);
  FakeDecoder::Overlapped = false;
  auto reader = [](CQVCodecChain* chain) {
    std::vector<float> out(1024 * 2);
    for (int i = 0; i < 300; ++i) chain->Read(out.data(), 1024, (i * 1024) % 90000);
  };
  std::thread one(reader, &a.chain);
  std::thread two(reader, &b.chain);
  one.join();
  two.join();
  EXPECT_FALSE(FakeDecoder::Overlapped);
}

// Converting from an odd rate, a read reports the frames it was asked for,
// never one more (999 frames from 11,025 Hz once came back as 1,000).
TEST(CodecChain, ConvertedReadNeverReportsMoreThanAsked) {
  struct Case {
    int rate, frames;
  } cases[] = {{11025, 999}, {22051, 1001}, {22051, 999}, {8001, 1001},
               {12345, 256}, {12345, 4096}, {1001, 1000}, {7, 4096}, {7, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames from " << c.rate << " Hz");
    FakeSpec spec;
    spec.rate = c.rate;
    spec.length = c.rate * 10;
    ChainFixture f(spec);
    TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
    ASSERT_EQ(f.Open(&request), 1);
    std::vector<float> out(static_cast<std::size_t>(c.frames) * 2);
    std::vector<int16_t> block(static_cast<std::size_t>(c.frames) * 2);
    EXPECT_EQ(f.chain.Read(out.data(), c.frames, 0), c.frames);
    EXPECT_EQ(f.chain.Read(out.data(), c.frames, c.frames), c.frames);
    EXPECT_EQ(f.chain.ReadBlock(block.data(), c.frames, 3 * c.frames), c.frames);
  }
}

// Four hours at 192 kHz hold more source frames than an int counts. The
// chain reports the whole length at the deck's rate, and a read near the end
// reaches the decoder at the source frame past the int range and gives the
// sound from there: a sine whose period is 192 source frames, so that output
// frame q carries sin(2 pi q 1000 / 44,100) exactly.
TEST(CodecChain, FourHoursAt192kHzOpenWholeAndReadNearTheEnd) {
  constexpr int kSource = 192000;
  constexpr int64_t kHours = 4;
  FakeSpec spec;
  spec.rate = kSource;
  spec.bits = 32;
  spec.length = kHours * 3600 * kSource;  // 2,764,800,000
  for (int i = 0; i < 192; ++i) {
    const double phase = 2 * M_PI * i / 192;
    spec.fixed.push_back(static_cast<float>(0.5 * std::sin(phase)));
    spec.fixed.push_back(static_cast<float>(0.5 * std::cos(phase)));
  }
  ChainFixture f(spec);
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  ASSERT_EQ(f.Open(&request, 44100), 1);
  EXPECT_EQ(f.chain.GetOpenFormat().FLengthFrames, spec.length);
  EXPECT_EQ(request.FLengthFrames, kHours * 3600 * 44100);

  constexpr int kFrames = 4410;
  std::vector<int16_t> out(2 * kFrames);
  const int64_t at = request.FLengthFrames - 44100 + 123;  // in the last second
  ASSERT_EQ(f.chain.ReadBlock(out.data(), kFrames, at), kFrames);
  // The read's source frames, in the pieces the converter takes.
  EXPECT_GT(f.fake->LastPosition, at * kSource / 44100 - 1000);
  EXPECT_LT(f.fake->LastPosition, (at + kFrames) * kSource / 44100 + 1000);
  EXPECT_GT(f.fake->LastPosition, int64_t{INT32_MAX});
  for (int k = 0; k < kFrames; ++k) {
    const double phase = 2 * M_PI * static_cast<double>((at + k) * 10 % 441) / 441;
    ASSERT_NEAR(out[2 * k], 0.5 * std::sin(phase) * 32767, 4) << k;
    ASSERT_NEAR(out[2 * k + 1], 0.5 * std::cos(phase) * 32767, 4) << k;
  }
  // The last frames before the end, then silence past it.
  EXPECT_NEAR(f.chain.ReadBlock(out.data(), kFrames, request.FLengthFrames - 1000), 1000, 1);
  for (int k = 1000 + 100; k < kFrames; ++k) ASSERT_EQ(out[2 * k], 0) << k;
}
