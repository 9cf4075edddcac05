// Files as a player opens them: through the codec chain, whose decoders try
// the file in the program's order (FFmpeg before the WAV and AIFF readers),
// or through the FFmpeg decoder alone. Byte 0 picks the file name's suffix
// and the path, byte 1 the format asked for; the rest is the file.
#include <wx/string.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderFFMpeg.h"

namespace {

constexpr const char* kSuffixes[] = {"wav", "aif", "mp3", "flac", "ogg", "m4a",
                                     "mp4", "wma", "mkv", "au",  "mpe", "aiff",
                                     "avi", "mov", "aac", "fla"};
constexpr int kRates[] = {44100, 48000, 22050, 8000, 96000, 11025, 32000, 7};
constexpr int kBlock = 2048;

void ReadChain(CQVCodecChain& chain, int64_t length, int channels) {
  std::vector<float> out(static_cast<std::size_t>(kBlock) * channels);
  std::vector<int16_t> block(static_cast<std::size_t>(kBlock) * channels);
  const int64_t nearEnd = length > 300 ? length - 300 : 0;
  // A read never reports more frames than it was asked for.
  const int64_t past = length + 10;
  for (const int64_t position : {int64_t{0}, int64_t{-1}, nearEnd, int64_t{-1}, past, int64_t{5000}})
    if (chain.Read(out.data(), kBlock, position) > kBlock) std::abort();
  if (chain.ReadBlock(block.data(), 1000, nearEnd) > 1000) std::abort();
  if (chain.ReadBlock(block.data(), 1001, -1) > 1001) std::abort();
  chain.GetSeconds();
}

void ReadDecoder(CDecoderFFMpeg& decoder, const TQVAudioFormat& format) {
  std::vector<int16_t> out(static_cast<std::size_t>(kBlock) * format.FChannels);
  const int64_t length = format.FLengthFrames;
  const int64_t nearEnd = length > 300 ? length - 300 : 0;
  for (const int64_t position : {int64_t{0}, int64_t{-1}, nearEnd, int64_t{-1}, int64_t{4000}, int64_t{-1}})
    decoder.Read(out.data(), kBlock, position);
  decoder.SkipSamples(500);
  decoder.GetSeconds();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const char* suffix = kSuffixes[data[0] & 15];
  const bool direct = data[0] & 16;
  const std::string path = hmfuzz::WriteInput(data + 2, size - 2, std::string("in.") + suffix);
  const wxString name = wxString::FromUTF8(path.c_str());
  if (direct) {
    CDecoderFFMpeg decoder(kCodecOwnerSampler);
    TQVAudioFormat format{};
    if (decoder.Open(name, &format, 0) && format.FChannels > 0 && format.FChannels <= 64)
      ReadDecoder(decoder, format);
    decoder.Close();
  } else {
    CQVCodecChain chain(data[0] & 32 ? kCodecOwnerSampler : 0);
    const int channels = 1 + ((data[1] >> 3) & 1);
    const int bits = (data[1] & 16) ? 32 : 16;
    TQVAudioFormat requested{kRates[data[1] & 7], channels, bits, bits, 0, 0};
    if (chain.Open(name, &requested, 0, kBlock)) ReadChain(chain, requested.FLengthFrames, channels);
    chain.Close();
  }
  hmfuzz::ClearScratch();
  return 0;
}
