#include "audio/codecs/CodecChain.h"

#include <wx/string.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <new>
#include <sys/stat.h>

#include "audio/codecs/DecoderAIF.h"
#include "audio/codecs/DecoderCda.h"
#include "audio/codecs/DecoderFFMpeg.h"
#include "audio/codecs/DecoderVideo.h"
#include "audio/codecs/DecoderWAV.h"
#include "audio/codecs/Resample.h"
#include "audio/codecs/SampleFormats.h"
#include "audio/codecs/StripesFolder.h"
#include "audio/codecs/ZipKaraoke.h"
#include "common/DebugLog.h"
#include "common/PathSeparator.h"
#include "common/QVFileSystem.h"
#include "effects/VectorKernels.h"

std::mutex g_decoderLock;

namespace {

// Work buffers beyond this many samples are refused rather than allocated.
constexpr int64_t kMaxBufferSamples = int64_t{1} << 28;

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

bool IsRegularFile(const wxString& path) {
  struct stat st;
  return ::stat(Utf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWith(const wxString& path, const char* suffix) { return QVFileSystem::WxEndsWithNoCase(path, suffix) != 0; }

bool IsUsableFormat(const TQVAudioFormat& f) {
  return f.FSampleRate >= 1 && f.FSampleRate <= CQVCodecChain::kMaxSampleRate && f.FChannels >= 1 &&
         f.FChannels <= CQVCodecChain::kMaxChannels && f.FLengthFrames >= 0 && f.FLengthFrames <= kCodecMaxFrames &&
         (f.FSampleBits == 8 || f.FSampleBits == 16 || f.FSampleBits == 24 || f.FSampleBits == 32);
}

// Source frames that cover half the rate converter's filter with room to
// spare: it spans some 70 source frames per unit of rate / wanted.
int64_t FilterMargin(int64_t rate, int64_t wanted) { return 64 * std::max<int64_t>(1, (rate + wanted - 1) / wanted); }

}  // namespace

CQVCodecChain::CQVCodecChain(int ownerId) { RegisterDecoders(ownerId); }

CQVCodecChain::~CQVCodecChain() {
  Close();
  for (int i = FCodecCount - 1; i >= 0; --i) {
    delete FCodecs[i];
    FCodecs[i] = nullptr;
  }
}

void CQVCodecChain::RegisterDecoders(int ownerId) {
  CBaseCodec* decoders[] = {
      ownerId < kCodecOwnerSampler ? new CDecoderVideo(ownerId) : nullptr,
      new CDecoderFFMpeg(ownerId),
      new CDecoderWAV(ownerId),
      new CDecoderAIF(ownerId),
      new CDecoderCda(ownerId),
  };
  for (CBaseCodec* decoder : decoders)
    if (decoder && !RegisterDecoder(decoder)) delete decoder;
}

int CQVCodecChain::RegisterDecoder(CBaseCodec* decoder) {
  if (!decoder || FCodecCount >= kMaxCodecs || FOpenIndex >= 0) return 0;
  FCodecs[FCodecCount++] = decoder;
  return 1;
}

int CQVCodecChain::HasVideoDecoder() const {
  for (int i = 0; i < FCodecCount; ++i)
    if (dynamic_cast<CDecoderVideo*>(FCodecs[i])) return 1;
  return 0;
}

int CQVCodecChain::Open(const wxString& pathIn, TQVAudioFormat* requested, int write, int maxFrames) {
  if (FOpenIndex >= 0 || !requested) return 0;
  if (requested->FSampleRate < 1 || requested->FSampleRate > kMaxSampleRate || requested->FChannels < 1 ||
      requested->FChannels > kMaxChannels) {
    DebugLog("error: CQVCodecChain::Open -- unusable request (%d Hz, %d channels)", requested->FSampleRate,
             requested->FChannels);
    return 0;
  }
  // Audio CD tracks are pseudo-paths ending with "$".
  if (!write && !pathIn.EndsWith("$") && !IsRegularFile(pathIn)) return 0;

  wxString path = pathIn;
  wxString fallback;
  // Wrapped media files of the channel edition go through their own protocol.
  if (EndsWith(path, ".mpe") || EndsWith(path, ".m3e")) path = "lh:/" + path;
  // An MP3 with CD+G graphics beside it plays as karaoke, but only where a
  // video decoder can show them; the MP3 itself is the fallback.
  if (EndsWith(path, "mp3") && HasVideoDecoder()) {
    const wxString stem = path.Left(path.length() - 3);
    for (const char* suffix : {"cdg", "CDG"}) {
      if (IsRegularFile(stem + suffix)) {
        fallback = path;
        path = stem + suffix;
        break;
      }
    }
  }
  if (EndsWith(path, "zip") && !UnpackKaraoke(wxString(path), path)) {
    DebugLog("no suitable codec found");
    return 0;
  }

  if (OpenWithDecoders(path, requested, write, maxFrames)) return 1;
  if (!fallback.empty() && OpenWithDecoders(fallback, requested, write, maxFrames)) return 1;
  RemoveExtracted();
  DebugLog("no suitable codec found");
  return 0;
}

int CQVCodecChain::OpenWithDecoders(const wxString& path, TQVAudioFormat* requested, int write, int maxFrames) {
  FRequestedFormat = *requested;
  const std::lock_guard<std::mutex> hold(g_decoderLock);
  for (int i = 0; i < FCodecCount; ++i) {
    CBaseCodec* decoder = FCodecs[i];
    if (!decoder) continue;
    FOpenFormat = *requested;
    if (!decoder->Open(path, &FOpenFormat, write)) continue;
    const TQVAudioFormat& found = FOpenFormat;
    const int rate = found.FSampleRate;
    const int wanted = FRequestedFormat.FSampleRate;
    const int64_t frames = ResampledLength(wanted, std::max(maxFrames, 0), rate);
    // A few spare frames.
    const int64_t samples = std::max<int64_t>(found.FChannels, FRequestedFormat.FChannels) * (frames + 4);
    const int64_t floats = std::max<int64_t>(maxFrames, 1) * FRequestedFormat.FChannels;
    if (!IsUsableFormat(found) || samples > kMaxBufferSamples || floats > kMaxBufferSamples) {
      DebugLog("warning: CQVCodecChain::Open -- %s refused a stream of %d Hz, %d channels, %d bits",
               decoder->GetName(), rate, found.FChannels, found.FSampleBits);
      decoder->Close();
      continue;
    }
    FWorkBuffer.reset(new (std::nothrow) float[static_cast<std::size_t>(samples)]);
    FFloatBuffer.reset(new (std::nothrow) float[static_cast<std::size_t>(floats)]);
    const bool converted = rate != wanted;
    if (!FWorkBuffer || !FFloatBuffer || (converted && !FResampler.Open(rate, wanted, FRequestedFormat.FChannels))) {
      DebugLog("error: CQVCodecChain::Open -- out of memory");
      FWorkBuffer.reset();
      FFloatBuffer.reset();
      FResampler.Close();
      decoder->Close();
      return 0;
    }
    FBufferSamples = static_cast<int>(samples);
    FMaxFrames = maxFrames;
    FNextPosition = -1;
    requested->FLengthFrames = ResampledLength(rate, found.FLengthFrames, wanted);
    FOpenIndex = i;
    return 1;
  }
  return 0;
}

int CQVCodecChain::UnpackKaraoke(const wxString& archive, wxString& path) {
  const std::string stripes = Utf8(GetStripesFolder());
  if (stripes.empty()) {
    DebugLog("error: no folder to unpack '%s' into", Utf8(archive).c_str());
    return 0;
  }
  // A folder of this chain's own, so that no other player's files are touched.
  std::string folder = stripes + "karaoke-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    DebugLog("error: cannot create a folder in '%s'", stripes.c_str());
    return 0;
  }
  FExtractFolder = folder;
  char member[2048] = "";
  if (!ExtractZipKaraoke(Utf8(archive).c_str(), folder.c_str(), 1, member, sizeof member) || !member[0] ||
      std::strchr(member, kPathSeparator) || std::strcmp(member, "..") == 0) {
    RemoveExtracted();
    return 0;
  }
  FExtractedPath = folder + kPathSeparator + member;
  path = wxString::FromUTF8(FExtractedPath.c_str());
  return 1;
}

void CQVCodecChain::RemoveExtracted() {
  if (!FExtractFolder.empty() && !QVFileSystem::DeleteDirectory(wxString::FromUTF8(FExtractFolder.c_str())))
    DebugLog("warning: cannot remove '%s'", FExtractFolder.c_str());
  FExtractFolder.clear();
  FExtractedPath.clear();
}

void CQVCodecChain::ConvertToFloat(float* buffer, int samples, int bits) {
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  float* out = buffer;
  // From the last sample to the first: a float is never narrower than its
  // source, so no sample is overwritten before it is read.
  switch (bits) {
    case 8:
      for (int i = samples - 1; i >= 0; --i) out[i] = static_cast<float>(bytes[i] - 128) * 0.0078125f;
      break;
    case 16: {
      // Chunks from the end: a chunk's floats land at or above the bytes of
      // every sample before it, so a chunk copied aside can go through the
      // vector kernels. v / 32768 * (k * 32768) is exactly v * k: scaling by
      // a power of two loses nothing.
      constexpr int kChunk = 256;
      constexpr float kScale = 0.000030518f;
      short chunk[kChunk];
      for (int end = samples; end > 0;) {
        const int start = std::max(end - kChunk, 0);
        const int n = end - start;
        std::memcpy(chunk, bytes + static_cast<std::size_t>(start) * 2, static_cast<std::size_t>(n) * 2);
        Int16ToFloatSamples(chunk, out + start, n);
        ScaleSamples(out + start, kScale * 32768.0f, n);
        end = start;
      }
      break;
    }
    case 24:
      for (int i = samples - 1; i >= 0; --i) out[i] = Int24ToFloat(bytes + static_cast<std::size_t>(i) * 3);
      break;
    default:  // 32-bit samples are floats already
      break;
  }
}

void CQVCodecChain::MapChannels(float* buffer, int frames, int from, int to) {
  float* w = buffer;
  if (from < to) {
    // Wider frames: from the last frame to the first.
    for (int i = frames - 1; i >= 0; --i) {
      const std::size_t in = static_cast<std::size_t>(i) * from;
      const std::size_t out = static_cast<std::size_t>(i) * to;
      for (int j = to - 1; j >= 0; --j) w[out + j] = w[in + std::min(j, from - 1)];
    }
  } else {
    for (int i = 0; i < frames; ++i)
      for (int j = 0; j < to; ++j) w[static_cast<std::size_t>(i) * to + j] = w[static_cast<std::size_t>(i) * from + j];
  }
}

int CQVCodecChain::CanRead(const void* out, int frames, int64_t position) const {
  if (!out || frames < kMinReadFrames || position < 0 || position > kCodecMaxFrames || FOpenIndex < 0) return 0;
  if (frames > FMaxFrames) {
    DebugLog("error: CQVCodecChain -- a read of %d frames, at most %d", frames, FMaxFrames);
    return 0;
  }
  return 1;
}

int CQVCodecChain::Read(float* out, int frames, int64_t position) {
  if (!CanRead(out, frames, position)) return 0;
  const std::lock_guard<std::mutex> hold(g_decoderLock);
  if (FOpenFormat.FSampleRate != FRequestedFormat.FSampleRate) return ReadConverted(out, frames, position);
  // The decoder's frames are never wider than the caller's float frames when
  // they have no more channels: decoded in place, without a copy.
  if (FOpenFormat.FChannels <= FRequestedFormat.FChannels) return DecodeFloat(out, frames, position);
  const int got = DecodeFloat(FWorkBuffer.get(), frames, position);
  std::memcpy(out, FWorkBuffer.get(), static_cast<std::size_t>(frames) * FRequestedFormat.FChannels * sizeof(float));
  return got;
}

int CQVCodecChain::DecodeFloat(float* buffer, int frames, int64_t position) {
  CBaseCodec* decoder = FCodecs[FOpenIndex];
  const int channels = FOpenFormat.FChannels;
  const int outChannels = FRequestedFormat.FChannels;
  const int bits = FOpenFormat.FSampleBits;
  // No clearing first: only the frames the decoder delivered are converted,
  // and the rest of the read is set to silence below.
  const int got = std::clamp(decoder->Read(buffer, frames, position), 0, frames);
  if (decoder->IsBigEndian()) SwapSampleBytes(buffer, got * channels, bits);
  // Only what the decoder delivered is converted: a zero byte is not silence
  // in every sample format (8-bit samples are unsigned).
  ConvertToFloat(buffer, got * channels, bits);
  std::fill(buffer + static_cast<std::size_t>(got) * channels, buffer + static_cast<std::size_t>(frames) * channels,
            0.0f);
  if (channels != outChannels) MapChannels(buffer, frames, channels, outChannels);
  return got;
}

void CQVCodecChain::StartStream(int64_t position) {
  const int64_t rate = FOpenFormat.FSampleRate;
  const int64_t wanted = FRequestedFormat.FSampleRate;
  const int64_t common = std::gcd(rate, wanted);
  const int64_t outPeriod = wanted / common;  // output frames per whole source period
  // Output frames dropped before the position: enough for the filter to be
  // primed with real sound, and, where the rates' period allows, a count that puts
  // the stream's first frame on a whole source frame, so that the frames
  // after a jump are those a read from the start gives there.
  int64_t discard = (FilterMargin(rate, wanted) * wanted + rate - 1) / rate;
  int64_t first = 0;
  constexpr int64_t kLongestPeriod = 8192;
  if (outPeriod <= kLongestPeriod) {
    discard += ((position - discard) % outPeriod + outPeriod) % outPeriod;
    first = (position - discard) / outPeriod * (rate / common);
  } else {
    // Rates without a short common period: the nearest source frame.
    first = std::llround(static_cast<double>(position - discard) * static_cast<double>(rate) / wanted);
  }
  FResampler.Restart();
  FStreamPosition = position - discard;
  FStreamSource = first;
  FSourceNext = first;
  FSourceEnd = INT64_MAX;
  FDiscard = discard;
}

void CQVCodecChain::DecodeSource(float* buffer, int64_t from, int count) {
  const int outChannels = FRequestedFormat.FChannels;
  // Before the start is silence.
  const int64_t begin = std::min<int64_t>(std::max<int64_t>(from, 0), from + count);
  std::fill(buffer, buffer + static_cast<std::size_t>(begin - from) * outChannels, 0.0f);
  const int n = static_cast<int>(from + count - begin);
  const int got = n > 0 ? DecodeFloat(buffer + static_cast<std::size_t>(begin - from) * outChannels, n, begin) : 0;
  if (got < n) FSourceEnd = std::min(FSourceEnd, begin + got);
}

int CQVCodecChain::ReadConverted(float* out, int frames, int64_t position) {
  const int outChannels = FRequestedFormat.FChannels;
  const double step = static_cast<double>(FOpenFormat.FSampleRate) / FRequestedFormat.FSampleRate;
  if (position != FNextPosition) StartStream(position);
  const int capacity =
      FBufferSamples / std::max(FOpenFormat.FChannels, outChannels) - 4;  // source frames per decode
  float* buffer = FWorkBuffer.get();
  // The converter holds back about half its filter's span of input.
  const int64_t headroom = FilterMargin(FOpenFormat.FSampleRate, FRequestedFormat.FSampleRate);
  int produced = 0;
  // Each pass feeds at least one source frame, and a filter's worth of input
  // always yields output: the bound only guards against a failing converter.
  const int64_t passes = 64 + 4 * (frames + FDiscard);
  for (int64_t pass = 0; produced < frames && pass < passes; ++pass) {
    const int64_t wanted = frames - produced + FDiscard;
    const int64_t need =
        static_cast<int64_t>(std::ceil(static_cast<double>(wanted) * step)) + headroom - FResampler.HeldFrames();
    const int count = static_cast<int>(std::clamp<int64_t>(need, 1, capacity));
    DecodeSource(buffer, FSourceNext, count);
    FSourceNext += count;
    float* to = out + static_cast<std::size_t>(produced) * outChannels;
    int got = FResampler.Convert(buffer, count, to, frames - produced);
    if (got < 0) break;
    const int dropped = static_cast<int>(std::min<int64_t>(FDiscard, got));
    if (dropped > 0) {
      std::memmove(to, to + static_cast<std::size_t>(dropped) * outChannels,
                   static_cast<std::size_t>(got - dropped) * outChannels * sizeof(float));
      FDiscard -= dropped;
      got -= dropped;
    }
    produced += got;
  }
  // Output frames whose source position lies before the end of what the
  // decoder delivered; the rest is silence, not the filter's ringing.
  const double first = static_cast<double>(FStreamSource) + static_cast<double>(position - FStreamPosition) * step;
  const double delivered =
      FSourceEnd == INT64_MAX ? frames : std::ceil((static_cast<double>(FSourceEnd) - first) / step);
  const int kept = static_cast<int>(std::clamp(delivered, 0.0, static_cast<double>(produced)));
  std::fill(out + static_cast<std::size_t>(kept) * outChannels, out + static_cast<std::size_t>(frames) * outChannels,
            0.0f);
  FNextPosition = produced == frames ? position + frames : -1;
  return kept;
}

int CQVCodecChain::ReadBlock(int16_t* out, int frames, int64_t position) {
  if (!CanRead(out, frames, position)) return 0;
  const int channels = FRequestedFormat.FChannels;
  if (FOpenFormat.FSampleRate == FRequestedFormat.FSampleRate && FOpenFormat.FSampleBits == 16 &&
      FOpenFormat.FChannels == channels) {
    // Nothing to convert: straight from the decoder, without the lock.
    CBaseCodec* decoder = FCodecs[FOpenIndex];
    const int got = std::clamp(decoder->Read(out, frames, position), 0, frames);
    if (decoder->IsBigEndian()) SwapSampleBytes(out, got * channels, 16);
    return got;
  }
  const int got = Read(FFloatBuffer.get(), frames, position);
  const float* in = FFloatBuffer.get();
  const std::size_t count = static_cast<std::size_t>(frames) * channels;
  for (std::size_t i = 0; i < count; ++i) {
    const long s = std::lrintf(in[i] * 32767.0f);
    out[i] = static_cast<int16_t>(s < -32768 ? -32768 : s > 32767 ? 32767 : s);
  }
  return got;
}

void CQVCodecChain::Close() {
  if (FOpenIndex < 0) return;
  {
    const std::lock_guard<std::mutex> hold(g_decoderLock);
    FCodecs[FOpenIndex]->Close();
    FOpenIndex = -1;
    FWorkBuffer.reset();
    FFloatBuffer.reset();
    FResampler.Close();
    FNextPosition = -1;
    FBufferSamples = 0;
    FMaxFrames = 0;
  }
  RemoveExtracted();
}

float CQVCodecChain::GetSeconds() { return FOpenIndex >= 0 ? FCodecs[FOpenIndex]->GetSeconds() : 0.0f; }

void CQVCodecChain::SyncPosition(int frames, int flag) {
  if (FOpenIndex >= 0) FCodecs[FOpenIndex]->SyncPosition(frames, flag);
}
