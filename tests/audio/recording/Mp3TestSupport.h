#pragma once
// What the MP3 writer tests share: a 16-bit test signal, reading an MP3 back
// through the FFmpeg decoder, the frame headers of a file and a table of LAME
// entry points with some names hidden.
#include <dlfcn.h>
#include <wx/string.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/codecs/DecoderFFMpeg.h"
#include "audio/recording/EncoderLame.h"
#include "support/WxUtf8.h"

namespace hmtest {

// Stereo: 440 Hz at half scale left, 660 Hz at a quarter right (floats -1..1).
inline float TestTone(int frame, int channel) {
  const double t = frame / 44100.0;
  return channel == 0 ? static_cast<float>(0.5 * std::sin(2 * M_PI * 440 * t))
                      : static_cast<float>(0.25 * std::sin(2 * M_PI * 660 * t));
}

inline std::vector<int16_t> ToneSamples(int frames, int channels) {
  std::vector<int16_t> out(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) out[static_cast<std::size_t>(i) * channels + c] =
        static_cast<int16_t>(std::lround(TestTone(i, c) * 30000.0));
  return out;
}

struct DecodedMp3 {
  bool opened = false;
  TQVAudioFormat format;
  std::vector<int16_t> samples;  // the stream's length
};

inline DecodedMp3 DecodeMp3(const std::string& path) {
  DecodedMp3 d;
  CDecoderFFMpeg decoder(30);
  if (!decoder.Open(Wx(path), &d.format, 0)) return d;
  d.opened = true;
  d.samples.resize(static_cast<std::size_t>(d.format.FLengthFrames) * d.format.FChannels);
  if (d.format.FLengthFrames > 0) decoder.Read(d.samples.data(), d.format.FLengthFrames, 0);
  decoder.Close();
  return d;
}

// Frames up to the last one that is clearly sound: the decoder's length
// counts the encoder's delay and padding too, the sound does not.
inline int SoundFrames(const DecodedMp3& d) {
  const int channels = d.format.FChannels > 0 ? d.format.FChannels : 1;
  for (std::size_t i = d.samples.size(); i-- > 0;)
    if (std::abs(d.samples[i]) > 1000) return static_cast<int>(i / channels) + 1;
  return 0;
}

// Root mean square of (decoded - expected) over the overlap, relative to the
// expected signal's root mean square.
inline double RelativeError(const std::vector<int16_t>& decoded, const std::vector<int16_t>& expected) {
  double error = 0, signal = 0;
  for (std::size_t i = 0; i < decoded.size() && i < expected.size(); ++i) {
    error += std::pow(decoded[i] - expected[i], 2);
    signal += std::pow(expected[i], 2);
  }
  return signal > 0 ? std::sqrt(error / signal) : 1.0;
}

struct Mp3Frames {
  std::string tag;         // "Xing" or "Info" in the first frame, else empty
  bool lameTag = false;    // the first frame carries the encoder's tag
  std::set<int> bitrates;  // kbps of the audio frames (MPEG-1 layer III)
  int count = 0;
};

// Walks the frame headers of an MPEG-1 layer III file without an ID3 tag.
inline Mp3Frames ReadMp3Frames(const std::string& bytes) {
  static const int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRates[4] = {44100, 48000, 32000, 0};
  Mp3Frames f;
  std::size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    if (b(0) != 0xFF || (b(1) & 0xFE) != 0xFA) break;  // sync, MPEG-1, layer III
    const int kbps = kKbps[b(2) >> 4];
    const int rate = kRates[(b(2) >> 2) & 3];
    if (!kbps || !rate) break;
    const std::size_t size = 144000u * kbps / rate + ((b(2) >> 1) & 1);
    const std::string frame = bytes.substr(at, size);
    if (f.count == 0) {
      for (const char* id : {"Xing", "Info"})
        if (frame.find(id) != std::string::npos) f.tag = id;
      f.lameTag = frame.find("LAME") != std::string::npos;
    }
    if (f.count > 0 || f.tag.empty()) f.bitrates.insert(kbps);
    ++f.count;
    at += size;
  }
  return f;
}

// The system library's entry points with some names hidden or replaced, and
// optionally a version entry of an incompatible build.
struct FilteredLame {
  void* library = dlopen(CEncoderLame::kLibraryName, RTLD_NOW | RTLD_LOCAL);
  std::set<std::string> hidden;
  bool withVersion = false;
  std::map<std::string, void*> replaced;

  ~FilteredLame() {
    if (library) dlclose(library);
  }
  static void Version(void* record) {
    unsigned char* r = static_cast<unsigned char*>(record);
    r[2] = 1;
    r[3] = 32;
  }
  static void* Lookup(void* user, const char* name) {
    FilteredLame* self = static_cast<FilteredLame*>(user);
    if (self->withVersion && std::strcmp(name, "beVersion") == 0) return reinterpret_cast<void*>(&Version);
    if (self->replaced.count(name)) return self->replaced[name];
    if (!self->library || self->hidden.count(name)) return nullptr;
    return dlsym(self->library, name);
  }
  TLameSymbolSource Source() { return TLameSymbolSource{Lookup, this}; }
};

}  // namespace hmtest
