/*
 * Writes WAV and AIFF files with the two codecs, checks their bytes against header values worked
 * out here, and reads them back through the same codec or the whole codec chain. WriteFile and
 * ReadBack are templates because both codecs take the same calls. For headers the writers would
 * not produce, WavParts and AiffParts describe a valid file, a case changes some fields, and
 * Bytes() lays out the result. Each test works in its own temporary folder, so names can repeat
 * and leftover files can be counted.
 */
#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderAIF.h"
#include "audio/codecs/DecoderWAV.h"
#include "audio/codecs/SampleFormats.h"
#include "support/TempFolder.h"
#include "support/WxUtf8.h"

namespace {

using hmtest::Wx;

// The low bytes of v, least significant first; higher bits are dropped. Le(44100, 2) gives 44 AC
// in hex.
std::string Le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}
// The same with the most significant byte first: Be(44100, 2) gives AC 44.
std::string Be(uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  return s;
}
// Undoes Le. The cast to unsigned char matters where char is signed: a byte such as 0xAC would
// otherwise extend its sign over the bits already gathered.
uint32_t FieldLe(const std::string& s, int at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}
uint32_t FieldBe(const std::string& s, int at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// Native little-endian samples that differ per byte position.
std::vector<unsigned char> Samples(int frames, int channels, int bits) {
  std::vector<unsigned char> data(static_cast<std::size_t>(frames) * channels * (bits / 8));
  // i * 7 alone would repeat every 256 bytes. The slow i / 251 term shifts later blocks, so data
  // read from a wrong offset shows: byte 0 is 0, byte 256 is 1.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 251);
  if (bits == 32)  // finite floats
    for (std::size_t i = 0; i < data.size() / 4; ++i) {
      // Arbitrary bytes could form NaN or infinity, so 32-bit data is overwritten with a ramp:
      // sample 0 is -1.0, sample 1000 is 0.0, sample 2000 is 1.0, then it starts again.
      const float f = static_cast<float>(static_cast<int>(i % 2001) - 1000) / 1000.0f;
      std::memcpy(&data[i * 4], &f, 4);
    }
  return data;
}

struct Layout {
  int rate, channels, bits, frames;
};
// The mono row has an odd number of frames and of bytes (1001 * 3 = 3003), so the two halves
// written are unequal, 500 and 501 frames. The 32-bit row holds floats.
const Layout kLayouts[] = {{44100, 2, 16, 44100}, {48000, 1, 24, 1001}, {44100, 2, 32, 1000}};

// Writes the file in two calls, so the second must continue where the first ended. A failed ASSERT
// leaves this helper but not the test that called it.
template <class Codec>
void WriteFile(const std::string& path, const Layout& l, const std::vector<unsigned char>& data) {
  Codec writer(kCodecOwnerSampler);
  TQVAudioFormat format{l.rate, l.channels, l.bits, l.bits, 0, 0};
  ASSERT_EQ(writer.Open(Wx(path), &format, 1), 1);
  const int half = l.frames / 2;
  const std::size_t frameBytes = static_cast<std::size_t>(l.channels) * (l.bits / 8);
  EXPECT_EQ(writer.Write(data.data(), half), half);
  EXPECT_EQ(writer.Write(data.data() + half * frameBytes, l.frames - half), l.frames - half);
  // A codec opened for writing gives no frames. The buffer is larger than the 256 frames asked
  // for, so even a read that wrongly went ahead would stay inside it.
  EXPECT_EQ(writer.Read(std::vector<unsigned char>(frameBytes * 300).data(), 256, 0), 0);
  EXPECT_FLOAT_EQ(writer.GetSeconds(), static_cast<float>(l.frames) / l.rate);
  // The finished file appears at the target path on closing, so callers must not inspect it
  // earlier.
  writer.Close();
}

// Reads the whole file back with the codec and checks the record.
template <class Codec>
std::vector<unsigned char> ReadBack(const std::string& path, const Layout& l) {
  Codec reader(kCodecOwnerSampler);
  TQVAudioFormat format;
  if (!reader.Open(Wx(path), &format, 0)) {
    // ASSERT macros need a function returning void, so the failure is added by hand. The empty
    // result then also fails the caller's comparison.
    ADD_FAILURE() << "cannot read back " << path;
    return {};
  }
  EXPECT_EQ(format.FSampleRate, l.rate);
  EXPECT_EQ(format.FChannels, l.channels);
  EXPECT_EQ(format.FContainerBits, l.bits);
  EXPECT_EQ(format.FSampleBits, l.bits);
  EXPECT_EQ(format.FReserved, 0);
  EXPECT_EQ(format.FLengthFrames, l.frames);
  EXPECT_FLOAT_EQ(reader.GetSeconds(), static_cast<float>(l.frames) / l.rate);
  EXPECT_EQ(reader.Write("x", 1), 0);
  // Room for ten frames more than the file has: the read must stop at the end by itself and report
  // the true count. The spare room is cut off before the data is returned.
  std::vector<unsigned char> out(static_cast<std::size_t>(l.frames + 10) * l.channels * (l.bits / 8));
  EXPECT_EQ(reader.Read(out.data(), l.frames + 10, 0), l.frames);
  out.resize(static_cast<std::size_t>(l.frames) * l.channels * (l.bits / 8));
  return out;
}

}  // namespace

TEST(WavCodec, WriteThenReadRoundTrip) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(testing::Message() << l.bits << " bits, " << l.channels << " channels");
    hmtest::TempFolder folder;
    const std::string path = folder / "take.wav";
    const std::vector<unsigned char> data = Samples(l.frames, l.channels, l.bits);
    WriteFile<CDecoderWAV>(path, l, data);
    const std::string file = hmtest::TempFolder::ReadFile(path);
    const uint32_t dataBytes = static_cast<uint32_t>(data.size());
    const uint32_t align = static_cast<uint32_t>(l.channels * l.bits / 8);
    ASSERT_EQ(file.size(), 44 + data.size());
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: 44 + data - 8.
    EXPECT_EQ(FieldLe(file, 4, 4), dataBytes + 36);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(FieldLe(file, 16, 4), 16u);
    // Format tag 3 is IEEE float, 1 is integer PCM, so 32-bit samples must be marked as float.
    EXPECT_EQ(FieldLe(file, 20, 2), l.bits == 32 ? 3u : 1u);
    EXPECT_EQ(FieldLe(file, 22, 2), static_cast<uint32_t>(l.channels));
    EXPECT_EQ(FieldLe(file, 24, 4), static_cast<uint32_t>(l.rate));
    EXPECT_EQ(FieldLe(file, 28, 4), align * l.rate);
    EXPECT_EQ(FieldLe(file, 32, 2), align);
    EXPECT_EQ(FieldLe(file, 34, 2), static_cast<uint32_t>(l.bits));
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(FieldLe(file, 40, 4), dataBytes);
    EXPECT_EQ(ReadBack<CDecoderWAV>(path, l), data);
    // Counts the folder's entries: a temporary file left behind by the writer would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);  // no leftovers
    // Fixed numbers as a second check that doesn't depend on Samples: 44100 frames * 4 bytes =
    // 176400, plus 36 for the RIFF size.
    if (l.frames == 44100) {
      EXPECT_EQ(FieldLe(file, 4, 4), 176436u);
      EXPECT_EQ(FieldLe(file, 40, 4), 176400u);
    }
  }
}

TEST(AiffCodec, WriteThenReadRoundTrip) {
  for (const Layout& l : kLayouts) {
    SCOPED_TRACE(testing::Message() << l.bits << " bits, " << l.channels << " channels");
    hmtest::TempFolder folder;
    const std::string path = folder / "take.aiff";
    const std::vector<unsigned char> data = Samples(l.frames, l.channels, l.bits);
    WriteFile<CDecoderAIF>(path, l, data);
    const std::string file = hmtest::TempFolder::ReadFile(path);
    const uint32_t dataBytes = static_cast<uint32_t>(data.size());
    // The header is 12 bytes of FORM and type, 26 of COMM and 16 of SSND with its offset and block
    // size, 54 together. The FORM size leaves out the first 8, hence 46 below.
    ASSERT_EQ(file.size(), 54 + data.size());
    EXPECT_EQ(file.substr(0, 4), "FORM");
    EXPECT_EQ(FieldBe(file, 4, 4), dataBytes + 46);
    EXPECT_EQ(file.substr(8, 8), "AIFFCOMM");
    EXPECT_EQ(FieldBe(file, 16, 4), 18u);
    EXPECT_EQ(FieldBe(file, 20, 2), static_cast<uint32_t>(l.channels));
    EXPECT_EQ(FieldBe(file, 22, 4), static_cast<uint32_t>(l.frames));
    EXPECT_EQ(FieldBe(file, 26, 2), static_cast<uint32_t>(l.bits));
    EXPECT_EQ(ReadExtended80(reinterpret_cast<const unsigned char*>(file.data()) + 28), l.rate);
    EXPECT_EQ(file.substr(38, 4), "SSND");
    // The SSND size includes the two 4-byte fields checked next, offset and block size, which come
    // before the samples.
    EXPECT_EQ(FieldBe(file, 42, 4), dataBytes + 8);
    EXPECT_EQ(FieldBe(file, 46, 4), 0u);
    EXPECT_EQ(FieldBe(file, 50, 4), 0u);
    std::vector<unsigned char> swapped = data;  // the file holds big-endian samples
    SwapSampleBytes(swapped.data(), static_cast<int>(swapped.size()) / (l.bits / 8), l.bits);
    EXPECT_EQ(file.substr(54), std::string(swapped.begin(), swapped.end()));
    // The reader hands back samples in the file's byte order, so the result is compared with the
    // swapped bytes, not with what was written. Code using this codec directly has to swap them
    // itself.
    EXPECT_EQ(ReadBack<CDecoderAIF>(path, l), swapped);
    if (l.frames == 44100) {
      EXPECT_EQ(FieldBe(file, 4, 4), 176446u);
      EXPECT_EQ(FieldBe(file, 42, 4), 176408u);
      EXPECT_EQ(FieldBe(file, 22, 4), 44100u);
    }
  }
}

TEST(AiffCodec, SampleRateIsAnExtendedFloat) {
  hmtest::TempFolder folder;
  CDecoderAIF writer(kCodecOwnerSampler);
  TQVAudioFormat format{44100, 2, 16, 16, 0, 0};
  ASSERT_EQ(writer.Open(Wx(folder / "a.aif"), &format, 1), 1);
  writer.Close();
  const std::string file = hmtest::TempFolder::ReadFile(folder / "a.aif");
  // The length 10 is needed because the string holds zero bytes. The exponent is 16383 + 15 =
  // 0x400E, and the mantissa starts with 44100 = 0xAC44, whose top bit is already set.
  EXPECT_EQ(file.substr(28, 10), std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10));
}

// Files of our own writers come back through the chain (whose FFmpeg decoder
// reads them first, as 16-bit samples) as the sound that went in.
TEST(PcmCodecs, ChainReadsWrittenFiles) {
  hmtest::TempFolder folder;
  const Layout l{44100, 1, 24, 2000};
  std::vector<unsigned char> data(static_cast<std::size_t>(l.frames) * 3);
  // A ramp from -4000000 to 4193901, inside the 24-bit range. The factor 256 moves each value to
  // the upper 24 bits of the int, which still fits in 32 bits.
  for (int i = 0; i < l.frames; ++i) StoreInt24LE(&data[i * 3], (i * 4099 - 4000000) * 256);
  for (const char* name : {"mono.wav", "mono.aif"}) {
    const std::string path = folder / name;
    if (std::string(name).find("wav") != std::string::npos) WriteFile<CDecoderWAV>(path, l, data);
    else WriteFile<CDecoderAIF>(path, l, data);
    CQVCodecChain chain(kCodecOwnerSampler);
    // Asks for stereo float although the file is mono 24-bit, so the chain has to convert and to
    // copy the one channel to both sides.
    TQVAudioFormat request{44100, 2, 32, 32, 0, 0};
    ASSERT_EQ(chain.Open(Wx(path), &request, 0, 1024), 1) << name;
    EXPECT_EQ(request.FLengthFrames, l.frames);
    std::vector<float> out(1024 * 2);
    // Starts at frame 500, so the position must be right as well as the values: the first sample
    // is (500 * 4099 - 4000000) / 8388608, about -0.2325.
    ASSERT_EQ(chain.Read(out.data(), 1024, 500), 1024);
    for (int i = 0; i < 1024; ++i) {
      const float expected = static_cast<float>((500 + i) * 4099 - 4000000) / 8388608.0f;
      // Two 16-bit steps of tolerance, since the sound passes through 16-bit samples on the way.
      ASSERT_NEAR(out[i * 2], expected, 2.0f / 32768) << name << " " << i;
      ASSERT_EQ(out[i * 2 + 1], out[i * 2]) << name << " " << i;
    }
  }
}

TEST(PcmCodecs, ReadPositionsAndDataEnd) {
  hmtest::TempFolder folder;
  const Layout l{44100, 2, 16, 600};
  const std::vector<unsigned char> data = Samples(l.frames, l.channels, l.bits);
  const std::string path = folder / "p.wav";
  WriteFile<CDecoderWAV>(path, l, data);
  {  // a chunk after the sound must never be played
    std::string file = hmtest::TempFolder::ReadFile(path);
    file += "LIST" + Le(8, 4) + "trailing";
    hmtest::TempFolder::WriteFile(path, file);
  }
  CDecoderWAV reader(kCodecOwnerSampler);
  TQVAudioFormat format;
  ASSERT_EQ(reader.Open(Wx(path), &format, 0), 1);
  EXPECT_EQ(reader.Open(Wx(path), &format, 0), 0);  // already open
  std::vector<unsigned char> out(400 * 4);
  // The last argument is the start frame; -1 goes on from where the previous read ended, here
  // frame 510.
  ASSERT_EQ(reader.Read(out.data(), 10, 500), 10);
  EXPECT_EQ(0, std::memcmp(out.data(), &data[500 * 4], 40));
  ASSERT_EQ(reader.Read(out.data(), 10, -1), 10);
  EXPECT_EQ(0, std::memcmp(out.data(), &data[510 * 4], 40));
  // The reads so far ended at frame 520, so 80 of the 600 are left. The appended chunk must not
  // add to them, and the next read gives 0.
  EXPECT_EQ(reader.Read(out.data(), 400, -1), 80);
  EXPECT_EQ(reader.Read(out.data(), 400, -1), 0);
  EXPECT_EQ(reader.Read(out.data(), 10, -5), 0);
  // Reaching the end isn't final: an explicit position starts the reader again.
  ASSERT_EQ(reader.Read(out.data(), 10, 0), 10);
  EXPECT_EQ(0, std::memcmp(out.data(), data.data(), 40));
  reader.Close();
  // After Close the object answers with zero length and no frames.
  EXPECT_EQ(reader.GetSeconds(), 0.0f);
  EXPECT_EQ(reader.Read(out.data(), 10, 0), 0);
}

TEST(PcmCodecs, WritersReplaceAnOldFileOnlyWhenClosedAndRefuseOddFormats) {
  hmtest::TempFolder folder;
  const std::string path = folder / "take.wav";
  hmtest::TempFolder::WriteFile(path, "old");
  {
    CDecoderWAV writer(kCodecOwnerSampler);
    TQVAudioFormat format{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(writer.Open(Wx(path), &format, 1), 1);
    EXPECT_EQ(writer.Write("abcdabcd", 2), 2);
    // Until it is closed the writer leaves the old file as it was, so an abandoned recording
    // doesn't damage it.
    EXPECT_EQ(hmtest::TempFolder::ReadFile(path), "old");
  }  // the destructor closes
  // Two frames of 4 bytes behind the 44-byte header.
  EXPECT_EQ(hmtest::TempFolder::ReadFile(path).size(), 44u + 8u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

  const struct {
    int rate, channels, bits;
  } refused[] = {{44100, 0, 16}, {44100, 33, 16}, {44100, 2, 12}, {0, 2, 16}};
  // Each row breaks one value: no channels, more than 32, a sample size that isn't whole bytes,
  // and no sample rate. A refused Open must not create a file either, which the count at the end
  // of the test checks.
  for (const auto& r : refused) {
    TQVAudioFormat format{r.rate, r.channels, r.bits, r.bits, 0, 0};
    CDecoderWAV wav(kCodecOwnerSampler);
    CDecoderAIF aiff(kCodecOwnerSampler);
    EXPECT_EQ(wav.Open(Wx(folder / "x.wav"), &format, 1), 0);
    EXPECT_EQ(aiff.Open(Wx(folder / "x.aif"), &format, 1), 0);
  }
  TQVAudioFormat eight{44100, 2, 8, 8, 0, 0};
  CDecoderAIF aiff(kCodecOwnerSampler);
  EXPECT_EQ(aiff.Open(Wx(folder / "x.aif"), &eight, 1), 0);  // 8-bit AIFF samples are signed
  CDecoderWAV wav(kCodecOwnerSampler);
  EXPECT_EQ(wav.Open(Wx(folder / "x.aif"), &eight, 1), 0);  // not a .wav name
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

namespace {

// The defaults describe a valid file: 400 data bytes at 4 bytes per frame, so 100 frames.
struct WavParts {
  uint32_t fmtSize = 16;
  uint32_t tag = 1;
  uint32_t channels = 2;
  uint32_t rate = 44100;
  uint32_t bits = 16;
  std::string before;  // chunks before "data"
  int withData = 1;
  // Changes the size written in the header and leaves the data alone. It is 64 bits wide so that
  // 0xFFFFFFF0 can be told from the marker -1.
  int64_t dataSize = -1;  // -1: the bytes given
  std::string data = std::string(400, '\x11');

  std::string Bytes() const {
    // Rounds up to whole bytes, so 12 bits count as 2 bytes and 0 bits give an align of 0.
    const uint32_t align = channels * ((bits + 7) / 8);
    std::string fmt = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(align * rate, 4) + Le(align, 2) + Le(bits, 2);
    // Sizes above 16 are filled with zeros, so the chunk is as long as it says and the next one
    // starts where a reader expects it.
    fmt.resize(fmtSize, '\0');
    std::string body = "WAVEfmt " + Le(fmtSize, 4) + fmt + before;
    if (withData) body += "data" + Le(dataSize < 0 ? static_cast<uint32_t>(data.size()) : dataSize, 4) + data;
    // The RIFF size is taken from the bytes really built, so a wrong chunk size is the only lie in
    // the file.
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
  }
};

// As WavParts, for big-endian AIFF: 400 bytes again make 100 frames. soundSize replaces the SSND
// size in the header, not the data.
struct AiffParts {
  uint32_t commSize = 18;
  uint32_t channels = 2;
  uint32_t bits = 16;
  double rate = 44100;
  std::string kind = "AIFF";
  int commAfterSound = 0;
  int withSound = 1;
  int64_t soundSize = -1;
  std::string data = std::string(400, '\x22');

  std::string Bytes() const {
    unsigned char ext[10];
    WriteExtended80(rate, ext);
    // The frame count assumes 4 bytes per frame whatever the format. hires.aiff therefore
    // announces 600 / 4 = 150 frames, yet the test expects 600 / 6 = 100: the length has to follow
    // from the sound data.
    std::string comm = Be(channels, 2) + Be(static_cast<uint32_t>(data.size()) / 4, 4) + Be(bits, 2) +
                       std::string(reinterpret_cast<const char*>(ext), 10);
    comm.resize(commSize, '\0');
    comm = "COMM" + Be(commSize, 4) + comm;
    const std::string sound =
        withSound ? "SSND" + Be(soundSize < 0 ? static_cast<uint32_t>(data.size() + 8) : soundSize, 4) +
                        std::string(8, '\0') + data
                  : std::string();
    const std::string body = kind + (commAfterSound ? sound + comm : comm + sound);
    return "FORM" + Be(static_cast<uint32_t>(body.size()), 4) + body;
  }
};

}  // namespace

// Malformed or unsupported headers are refused without a crash; the accepted
// rows give the frame count they report.
TEST(PcmCodecs, HeadersAreCheckedAgainstTheFile) {
  const auto wav = [](const std::function<void(WavParts&)>& change) {
    WavParts p;
    change(p);
    return p.Bytes();
  };
  const auto aiff = [](const std::function<void(AiffParts&)>& change) {
    AiffParts p;
    change(p);
    return p.Bytes();
  };
  // Accepted are the plain files, a high-resolution AIFF, and a WAV with an odd-sized chunk before
  // the data: its 3 bytes are followed by a pad byte that the reader must skip. int32.wav and
  // float16.wav fail on the pairing, since 32 bits go with tag 3 and 16 bits with tag 1.
  // bigdata.wav claims a single byte more than the file holds.
  const struct {
    const char* name;
    std::string bytes;
    int frames;  // -1: refused
  } cases[] = {
      {"plain.wav", wav([](WavParts&) {}), 100},
      {"list.wav", wav([](WavParts& p) { p.before = "LIST" + Le(3, 4) + "abc" + '\0'; }), 100},
      {"fmt18.wav", wav([](WavParts& p) { p.fmtSize = 18; }), -1},
      {"extensible.wav", wav([](WavParts& p) { p.fmtSize = 40, p.tag = 0xFFFE; }), -1},
      {"extensible16.wav", wav([](WavParts& p) { p.tag = 0xFFFE; }), -1},
      {"nodata.wav", wav([](WavParts& p) { p.withData = 0; }), -1},
      {"channels0.wav", wav([](WavParts& p) { p.channels = 0; }), -1},
      {"channels33.wav", wav([](WavParts& p) { p.channels = 33; }), -1},
      {"bits0.wav", wav([](WavParts& p) { p.bits = 0; }), -1},
      {"bits12.wav", wav([](WavParts& p) { p.bits = 12; }), -1},
      {"int32.wav", wav([](WavParts& p) { p.bits = 32; }), -1},
      {"float16.wav", wav([](WavParts& p) { p.tag = 3; }), -1},
      {"rate0.wav", wav([](WavParts& p) { p.rate = 0; }), -1},
      {"bigdata.wav", wav([](WavParts& p) { p.dataSize = 401; }), -1},
      {"hugedata.wav", wav([](WavParts& p) { p.dataSize = 0xFFFFFFF0u; }), -1},
      {"jump.wav", wav([](WavParts& p) { p.before = "junk" + Le(0x7FFFFFF0u, 4); }), -1},
      {"truncated.wav", wav([](WavParts&) {}).substr(0, 30), -1},
      {"plain.aif", aiff([](AiffParts&) {}), 100},
      {"hires.aiff", aiff([](AiffParts& p) { p.rate = 96000, p.bits = 24, p.data.resize(600); }), 100},
      {"rate8000.aif", aiff([](AiffParts& p) { p.rate = 8000; }), -1},
      {"bits8.aif", aiff([](AiffParts& p) { p.bits = 8; }), -1},
      {"channels0.aif", aiff([](AiffParts& p) { p.channels = 0; }), -1},
      {"commlate.aif", aiff([](AiffParts& p) { p.commAfterSound = 1; }), -1},
      {"comm20.aif", aiff([](AiffParts& p) { p.commSize = 20; }), -1},
      {"aifc.aif", aiff([](AiffParts& p) { p.kind = "AIFC"; }), -1},
      {"nosound.aif", aiff([](AiffParts& p) { p.withSound = 0; }), -1},
      {"bigsound.aif", aiff([](AiffParts& p) { p.soundSize = 0xFFFFFFF0u; }), -1},
      {"smallsound.aif", aiff([](AiffParts& p) { p.soundSize = 4; }), -1},
      {"truncated.aif", aiff([](AiffParts&) {}).substr(0, 40), -1},
  };
  hmtest::TempFolder folder;
  for (const auto& c : cases) {
    const std::string path = folder / c.name;
    hmtest::TempFolder::WriteFile(path, c.bytes);
    CDecoderWAV wavReader(kCodecOwnerSampler);
    CDecoderAIF aiffReader(kCodecOwnerSampler);
    TQVAudioFormat format;
    // The AIFF codec is tried only when the WAV codec refuses, so at most one of them is open and
    // format comes from that one.
    const int opened = wavReader.Open(Wx(path), &format, 0) || aiffReader.Open(Wx(path), &format, 0);
    EXPECT_EQ(opened ? format.FLengthFrames : -1, c.frames) << c.name;
    if (opened) {
      // Six bytes per frame fit the widest accepted row, 24-bit stereo.
      std::vector<unsigned char> out(100 * 6);
      // The codec that isn't open adds 0 to the sum, so the frames come from the one that accepted
      // the file.
      EXPECT_EQ(wavReader.Read(out.data(), 100, 0) + aiffReader.Read(out.data(), 100, 0), 100) << c.name;
      // The first byte shows that reading starts at the samples and not in a header: the WAV data
      // is filled with 0x11, the AIFF data with 0x22.
      EXPECT_EQ(out[0], std::string(c.name).find(".wav") != std::string::npos ? 0x11 : 0x22) << c.name;
    }
  }
}
