// Writes a generated drum loop, dry and through every plate-reverb preset,
// as 32-bit float WAV files so the presets can be listened to and compared.
//   hm_reverbpresets OUTPUT_FOLDER
// Files: drum-loop-dry.wav, plate-reverb-preset-0.wav .. -5.wav (four bars
// at 120 BPM, then four seconds for the tail).
#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"
#include "effects/CpuFeatures.h"
#include "effects/EffectPlateReverb.h"

namespace {

constexpr int kRate = 44100;
// Integer division drops half a frame: 44100 / 8 gives 5512, so the 64 steps take 352768 frames
// instead of 352800, 32 frames short of eight seconds.
constexpr int kStep = kRate / 8;  // a sixteenth note at 120 BPM
constexpr int kSteps = 64;        // four bars
constexpr int kTailFrames = 4 * kRate;
constexpr double kPi = 3.14159265358979323846;

// A linear congruential generator that relies on unsigned wrap-around. The fixed seed makes each
// run produce the same loop.
struct Noise {
  uint32_t seed = 12345;
  float Next() {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly; divided by 2^23 they span 0 to just under 2, so the
    // result lies in [-1, 1).
    return static_cast<float>(seed >> 8) / (1 << 23) - 1.0f;
  }
};

// Each instrument adds one hit from frame start on.
void AddKick(std::vector<float>& out, int start) {
  // The pitch falls from 160 Hz towards 50 Hz, so the phase is summed frame by frame; sin(2 * pi *
  // f * t) with a changing f would give the wrong pitch.
  double phase = 0;
  // The vector holds interleaved stereo, so size() / 2 is the frame count, and a hit near the end
  // is cut off there. A kick lasts 14700 frames, longer than two steps (11024), which is why hits
  // are added rather than assigned.
  for (int i = 0; i < kRate / 3 && start + i < static_cast<int>(out.size() / 2); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += 2 * kPi * (50 + 110 * std::exp(-t * 30)) / kRate;
    const float v = static_cast<float>(0.8 * std::sin(phase) * std::exp(-t * 9));
    out[2 * (start + i)] += v;
    out[2 * (start + i) + 1] += v;
  }
}

void AddSnare(std::vector<float>& out, int start, Noise& noise) {
  for (int i = 0; i < kRate / 4 && start + i < static_cast<int>(out.size() / 2); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double body = 0.3 * std::sin(2 * kPi * 190 * t) * std::exp(-t * 25);
    const double rattle = 0.35 * noise.Next() * std::exp(-t * 18);
    const float v = static_cast<float>(body + rattle);
    out[2 * (start + i)] += 0.9f * v;
    out[2 * (start + i) + 1] += v;
  }
}

void AddHat(std::vector<float>& out, int start, Noise& noise, float level) {
  float previous = 0;
  for (int i = 0; i < kRate / 20 && start + i < static_cast<int>(out.size() / 2); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float white = noise.Next();
    const float bright = white - previous;  // first difference: mostly highs
    previous = white;
    const float v = static_cast<float>(level * bright * std::exp(-t * 90));
    out[2 * (start + i)] += v;
    out[2 * (start + i) + 1] += 0.7f * v;
  }
}

std::vector<float> DrumLoop() {
  // The tail frames stay silent in the dry loop, because the last hits fade out within the four
  // bars.
  std::vector<float> out(2 * static_cast<size_t>(kSteps * kStep + kTailFrames), 0.0f);
  // Snare and hat draw from this one sequence, so changing the order or number of hits alters the
  // noise of later ones.
  Noise noise;
  for (int step = 0; step < kSteps; ++step) {
    const int at = step * kStep;
    const int inBar = step % 16;
    if (inBar == 0 || inBar == 8 || inBar == 10) AddKick(out, at);
    if (inBar == 4 || inBar == 12) AddSnare(out, at, noise);
    // Hats fall on even steps, louder between the beats: step 2 gets 0.25, step 4 gets 0.15.
    if (step % 2 == 0) AddHat(out, at, noise, inBar % 4 == 2 ? 0.25f : 0.15f);
  }
  // Headroom for the reverb on top.
  for (float& x : out) x *= 0.6f;
  return out;
}

bool WriteWav(const std::string& path, const std::vector<float>& frames) {
  CDecoderWAV writer(kCodecOwnerSampler);
  TQVAudioFormat format{kRate, 2, 32, 32, 0, 0};
  if (!writer.Open(wxString::FromUTF8(path), &format, 1)) return false;
  const int count = static_cast<int>(frames.size() / 2);
  // Counts are in stereo frames, not samples; a short write counts as failure, but the file is
  // still closed.
  const bool ok = writer.Write(frames.data(), count) == count;
  writer.Close();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  InitCpuFeatures();  // as the audio thread runs
  const std::string folder = argv[1];
  const std::vector<float> dry = DrumLoop();
  if (!WriteWav(folder + "/drum-loop-dry.wav", dry)) {
    std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
    return 1;
  }
  for (int preset = 0; preset < CEffectPlateReverb::kPresetCount; ++preset) {
    // A new effect and a new copy of the dry loop per preset keep one preset's tail out of the
    // next file.
    CEffectPlateReverb fx(nullptr, nullptr);
    fx.SetParameter(0, preset);
    fx.Activate();
    std::vector<float> frames = dry;
    const int total = static_cast<int>(frames.size() / 2);
    float peak = 0;
    for (int done = 0; done < total; done += kEffectMaxFrames) {
      // The last block may be shorter than kEffectMaxFrames. Process works in place, and the frame
      // offset is doubled to index samples.
      const int n = std::min(kEffectMaxFrames, total - done);
      fx.Process(frames.data() + 2 * static_cast<size_t>(done), n, 120);
    }
    for (float x : frames) peak = std::max(peak, std::fabs(x));
    const std::string path = folder + "/plate-reverb-preset-" + std::to_string(preset) + ".wav";
    if (!WriteWav(path, frames)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: peak %.2f\n", path.c_str(), peak);
  }
  return 0;
}
