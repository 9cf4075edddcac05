// Converts any file the codec chain opens into a 16-bit stereo 44,100 Hz WAV
// file, so that what a deck would play can be listened to.
//   hm_towav INPUT OUTPUT.wav
#include <wx/string.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT.wav\n", argv[0]);
    return 2;
  }
  constexpr int kRate = 44100;
  constexpr int kBlock = kRate;
  CQVCodecChain chain(kCodecOwnerSampler);
  TQVAudioFormat format{kRate, 2, 16, 16, 0, 0};
  if (!chain.Open(wxString::FromUTF8(argv[1]), &format, 0, kBlock)) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const TQVAudioFormat found = chain.GetOpenFormat();
  std::printf("%s: %d Hz, %d channels, %d bits, %lld frames\n", argv[1], found.FSampleRate, found.FChannels,
              found.FSampleBits, static_cast<long long>(found.FLengthFrames));
  CDecoderWAV writer(kCodecOwnerSampler);
  TQVAudioFormat out{kRate, 2, 16, 16, 0, 0};
  if (!writer.Open(wxString::FromUTF8(argv[2]), &out, 1)) {
    std::fprintf(stderr, "cannot create %s\n", argv[2]);
    return 1;
  }
  std::vector<int16_t> block(static_cast<std::size_t>(kBlock) * 2);
  int64_t written = 0;
  for (int64_t position = 0; position < format.FLengthFrames; position += kBlock) {
    const int got = chain.ReadBlock(block.data(), kBlock, position);
    // Some decoders report a full block past the end of the file.
    const int keep = static_cast<int>(std::min<int64_t>(got, format.FLengthFrames - position));
    if (keep <= 0) break;
    if (writer.Write(block.data(), keep) != keep) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    written += keep;
  }
  chain.Close();
  writer.Close();
  std::printf("%s: %lld frames (%.2f s)\n", argv[2], static_cast<long long>(written), static_cast<double>(written) / kRate);
  return 0;
}
