// WAV and AIFF headers and sample data: the first byte picks the reader, the
// rest is the file.
#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderAIF.h"
#include "audio/codecs/DecoderWAV.h"

namespace {

// Reads blocks of 1024 frames at the start, around the end and at frame 7, with -1 passed after
// two of the explicit positions. For a length of 1000 the positions are 0, -1, 700, -1, 1000 and
// 7, so the read at 700 asks for more than the 300 frames left.
void ReadAround(CBaseCodec& decoder, const TQVAudioFormat& format) {
  const int channels = format.FChannels > 0 && format.FChannels <= 64 ? format.FChannels : 64;
  // Room for 1024 frames at eight bytes per sample: two channels take 16,384 bytes. A channel
  // count outside 1..64 is sized as 64.
  std::vector<uint8_t> block(static_cast<std::size_t>(1024) * channels * 8);
  const int64_t length = format.FLengthFrames;
  for (const int64_t position : {int64_t{0}, int64_t{-1}, length > 300 ? length - 300 : 0, int64_t{-1}, length, int64_t{7}}) {
    decoder.Read(block.data(), 1024, position);
  }
  decoder.GetSeconds();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hmfuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool aiff = data[0] & 1;
  // An input of one byte gives an empty file.
  const std::string path = hmfuzz::WriteInput(data + 1, size - 1, aiff ? "in.aif" : "in.wav");
  const wxString name = wxString::FromUTF8(path.c_str());
  TQVAudioFormat format{};
  if (aiff) {
    CDecoderAIF decoder(kCodecOwnerSampler);
    if (decoder.Open(name, &format, 0)) ReadAround(decoder, format);
    decoder.Close();
  } else {
    CDecoderWAV decoder(kCodecOwnerSampler);
    if (decoder.Open(name, &format, 0)) ReadAround(decoder, format);
    decoder.Close();
  }
  return 0;
}
