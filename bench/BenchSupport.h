#pragma once
// Shared by the engine benchmarks that time whole runs: processor time of
// this thread and of waited-for child processes, a fresh temporary folder,
// generated tracks and 16-bit stereo WAV files.
#include <sys/resource.h>
#include <unistd.h>
#include <wx/string.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"
#include "audio/deck/SoundSource.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"

namespace benchsupport {

inline double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

inline double ChildrenCpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// A new folder under the temporary folder; empty when it cannot be made.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Interleaved 16-bit stereo at 44,100 Hz; true when the whole file was written.
inline bool WriteWav16(const std::string& path, const std::vector<short>& stereo) {
  CDecoderWAV writer(kCodecOwnerAnalyzer);
  TQVAudioFormat format;
  format.FSampleRate = 44100;
  format.FChannels = 2;
  format.FContainerBits = format.FSampleBits = 16;
  if (!writer.Open(wxString::FromUTF8(path), &format, 1)) return false;
  const int frames = static_cast<int>(stereo.size() / 2);
  const bool ok = writer.Write(stereo.data(), frames) == frames;
  writer.Close();
  return ok;
}

// One of a set of different 44,100 Hz stereo tracks: chords over a noise
// pulse, track n in its own key.
inline std::vector<short> ChordTrack(int n, int seconds) {
  constexpr int kRate = 44100;
  std::vector<short> stereo(static_cast<size_t>(seconds) * kRate * 2);
  const double root = 110.0 * std::pow(2.0, n / 4.0);
  uint32_t noise = 1 + n;
  for (int i = 0; i < seconds * kRate; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0.0;
    for (double h : {1.0, 1.25, 1.5, 2.0}) v += 0.12 / h * std::sin(2 * M_PI * root * h * t);
    noise = noise * 1664525u + 1013904223u;
    v += 0.25 * std::exp(-std::fmod(t, 0.5) * 30) * (static_cast<int32_t>(noise) / 2147483648.0);
    stereo[2 * static_cast<size_t>(i)] = static_cast<short>(std::lrint(v * 20000));
    stereo[2 * static_cast<size_t>(i) + 1] = static_cast<short>(std::lrint(v * 17000));
  }
  return stereo;
}

// Deck n's mixer channel as the mix benchmarks play it (equaliser on, a
// flanger and an echo), added to the mixer at `volume` on the crossfader side
// of its parity.
inline std::unique_ptr<CQVMixerChannel> AddEffectChannel(CQVAudioMixer& mixer, CSoundSource* deck, int n,
                                                         int volume) {
  auto channel = std::make_unique<CQVMixerChannel>(deck, nullptr, 0);
  channel->SetCutoffFilter(-1.0f, 1);
  channel->SetEQ(1, 3.0f);
  channel->SetEQ(2, -2.0f);
  channel->SetEQ(3, 1.0f);
  channel->SetEffectMix(3, 0.5f);  // flanger
  channel->SetEffectMix(9, 0.4f);  // echo
  mixer.AddSource(channel.get());
  mixer.SetChannelVolume(n, volume);
  mixer.SetCrossfaderSide(n % 2 == 0, n);
  return channel;
}

}  // namespace benchsupport
