// Plays a file through a deck at a given rate and writes what the deck
// renders into a 32-bit float stereo 44,100 Hz WAV file, so that the render
// (interpolation, ramps, the grain key lock) can be listened to.
//   hm_deckrender INPUT OUTPUT.wav RATE [keylock]
// Songs of up to 30 minutes; the whole song is decoded before rendering.
#include <wx/string.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"
#include "audio/deck/SoundSource.h"

constexpr float kToFileScale = 1.0f / (32768.0f * 0.00003f);

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::strcmp(argv[4], "keylock") != 0)) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT.wav RATE [keylock]\n", argv[0]);
    return 2;
  }
  const double rate = std::atof(argv[3]);
  if (!(std::fabs(rate) >= 0.05 && std::fabs(rate) <= 4.0)) {
    std::fprintf(stderr, "RATE must lie between 0.05 and 4 (negative plays backwards)\n");
    return 2;
  }
  CSoundSource deck(0, wxString("/nonexistent/"), nullptr, 0);
  deck.LoadSong(wxString::FromUTF8(argv[1]), 0, nullptr, 0);
  deck.LoaderTick();
  if (!deck.IsLoaded()) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  if (!deck.KeepsWholeSong()) {
    std::fprintf(stderr, "%s is longer than 30 minutes\n", argv[1]);
    return 1;
  }
  const int length = deck.GetLength();
  if (rate < 0) deck.JumpTo(length - 1.0);
  deck.SetReverse(rate < 0 ? -1 : 1);
  deck.SetPitch(static_cast<int>(std::lrint((std::fabs(rate) - 1) * 10000)));
  deck.SetKeyLock(argc == 5);
  deck.PlayPause(1);

  CDecoderWAV writer(kCodecOwnerSampler);
  TQVAudioFormat out{kSourceRate, 2, 32, 32, 0, 0};
  if (!writer.Open(wxString::FromUTF8(argv[2]), &out, 1)) {
    std::fprintf(stderr, "cannot create %s\n", argv[2]);
    return 1;
  }
  // The deck ramps to the rate from normal speed; it stops at the song end.
  const long frames = std::lrint(length / std::fabs(rate)) + kSourceRate;
  std::vector<float> buffer(2 * kSourceMaxFrames);
  long written = 0;
  while (written < frames) {
    const int n = static_cast<int>(std::min<long>(kSourceMaxFrames, frames - written));
    deck.Render(buffer.data(), n);
    // The render's scale is 0.00003 per 16-bit step; the file's is 1/32,768.
    for (int i = 0; i < 2 * n; ++i) buffer[i] *= kToFileScale;
    if (writer.Write(buffer.data(), n) != n) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      writer.Close();
      return 1;
    }
    written += n;
  }
  writer.Close();
  std::printf("%s: %d frames in, %ld frames out at rate %.4f%s\n", argv[1], length, written, rate,
              argc == 5 ? " with key lock" : "");
  return 0;
}
