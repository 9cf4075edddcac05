/*
 * Converts samples between integer, float and ASIO layouts, and between byte orders. A 24-bit
 * sample is held left-aligned, in the top three bytes of an int32_t, so it shares the 32-bit
 * scale. The float converters work on one channel of an interleaved buffer, while
 * ConvertAsioSamplesResampled reads source samples as left-aligned doubles, interpolates and
 * writes the target type. The last functions convert unsigned 32-bit and 80-bit extended numbers.
 * Nothing here keeps state between calls.
 */
#include "audio/codecs/SampleFormats.h"

#include "effects/VectorKernels.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

struct AsioTypeInfo {
  int type;
  int bytes;
  const char* name;
};

// The table names more types than the converters handle, so a type with a size here may still be
// left unconverted.
const AsioTypeInfo kAsioTypes[] = {
    {0, 2, "Int16MSB - BIG ENDIAN (Mac)"},
    {1, 3, "Int24MSB - BIG ENDIAN (Mac)"},
    {2, 4, "Int32MSB - BIG ENDIAN (Mac)"},
    {3, 4, "Float32MSB - BIG ENDIAN (Mac)"},
    {4, 8, "Float64MSB - BIG ENDIAN (Mac)"},
    {8, 4, "Int32MSB16 - BIG ENDIAN (Mac)"},
    {9, 4, "Int32MSB18 - BIG ENDIAN (Mac)"},
    {10, 4, "Int32MSB20 - BIG ENDIAN (Mac)"},
    {11, 4, "Int32MSB24 - BIG ENDIAN (Mac)"},
    {16, 2, "Int16LSB - SMALL ENDIAN (PC)"},
    {17, 3, "Int24LSB - SMALL ENDIAN (PC)"},
    {18, 4, "Int32LSB - SMALL ENDIAN (PC)"},
    {19, 4, "Float32LSB - SMALL ENDIAN (PC)"},
    {20, 8, "Float64LSB - SMALL ENDIAN (PC)"},
    {24, 4, "Int32LSB16 - SMALL ENDIAN (PC)"},
    {25, 4, "Int32LSB18 - SMALL ENDIAN (PC)"},
    {26, 4, "Int32LSB20 - SMALL ENDIAN (PC)"},
    {27, 4, "Int32LSB24 - SMALL ENDIAN (PC)"},
    {128, 1, "Int8MSB - BIG ENDIAN (Mac) - (not ASIO)"},
    {148, 1, "Int8LSB - SMALL ENDIAN (PC) - (not ASIO)"},
};

const AsioTypeInfo* FindAsioType(int type) {
  for (const auto& t : kAsioTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// 8,388,607 x 256: full scale of a 24-bit sample moved into the top bytes.
constexpr double kInt32Scale = 2147483392.0;
constexpr double kTwoPow31 = 2147483648.0;

float Clamp1(float x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); }

int32_t LoadInt24LE(const unsigned char* p) {
  // The top byte carries the sign, so no sign extension is needed: FF FF FF becomes 0xFFFFFF00,
  // which is -256.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 24);
}
int32_t LoadInt24BE(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[0]) << 24);
}

template <class T>
T Load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// A clamped float on the 24-bit full scale, rounded, in a 32-bit sample.
int32_t FloatToInt32Scaled(float x) { return static_cast<int32_t>(std::lrint(Clamp1(x) * kInt32Scale)); }

int32_t ClampToInt32(double v) {
  // NaN fails the comparison too and is then told apart by v != v. The range checks come before
  // the cast because casting an out-of-range double to int32_t is undefined.
  if (!(v > -kTwoPow31)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// A source sample as a 32-bit left-aligned value (float types on the same
// scale); unknown types read as 0.
double ReadLeftAligned(const unsigned char* p, int type) {
  switch (type) {
    case kAsioInt24MSB: return LoadInt24BE(p);
    case kAsioInt16LSB: return static_cast<int32_t>(static_cast<uint32_t>(Load<uint16_t>(p)) << 16);
    case kAsioInt24LSB: return LoadInt24LE(p);
    case kAsioInt32LSB: return Load<int32_t>(p);
    case kAsioFloat32LSB: return Load<float>(p) * kTwoPow31;
    case kAsioFloat64LSB: return Load<double>(p) * 2147483647.0;
    default: return 0.0;
  }
}

bool WriteLeftAligned(unsigned char* p, int type, double v) {
  // Only the integer types use the clamped i; the float types scale v itself, so they keep
  // fractions and values beyond full scale.
  const int32_t i = ClampToInt32(v);
  switch (type) {
    case kAsioInt16LSB: Store<int16_t>(p, static_cast<int16_t>(i >> 16)); return true;
    case kAsioInt24LSB: StoreInt24LE(p, i); return true;
    case kAsioInt24MSB: StoreInt24BE(p, i); return true;
    case kAsioInt32LSB: Store<int32_t>(p, i); return true;
    case kAsioFloat32LSB: Store<float>(p, static_cast<float>(v / 2147483647.0)); return true;
    case kAsioFloat64LSB: Store<double>(p, v / 2147483647.0); return true;
    default: return false;
  }
}

bool IsResampledType(int type) {
  // Has to agree with the cases of WriteLeftAligned, whose result ConvertAsioSamplesResampled does
  // not look at.
  return type == kAsioInt24MSB || (type >= kAsioInt16LSB && type <= kAsioFloat64LSB);
}

}  // namespace

const char* AsioSampleTypeName(int type) {
  const AsioTypeInfo* t = FindAsioType(type);
  return t ? t->name : "";
}

int AsioSampleTypeBytes(int type) {
  const AsioTypeInfo* t = FindAsioType(type);
  return t ? t->bytes : 0;
}

void AsioSamplesToFloat(const void* source, int type, float* destination, int channels, int channel,
                        int frames) {
  const auto* in = static_cast<const unsigned char*>(source);
  // The source holds one channel packed, the destination interleaves them: for channel 1 of 2 the
  // writes go to 1, 3, 5.
  float* out = destination + channel;
  constexpr float kFrom31 = 1.0f / 2147483648.0f;
  for (int i = 0; i < frames; ++i, out += channels) {
    switch (type) {
      case kAsioInt24MSB: *out = static_cast<float>(LoadInt24BE(in + 3 * i)) * kFrom31; break;
      case kAsioInt16LSB: *out = static_cast<float>(Load<int16_t>(in + 2 * i)) * (1.0f / 32768.0f); break;
      case kAsioInt24LSB: *out = static_cast<float>(LoadInt24LE(in + 3 * i)) * kFrom31; break;
      case kAsioInt32LSB: *out = static_cast<float>(Load<int32_t>(in + 4 * i)) * kFrom31; break;
      case kAsioFloat32LSB: *out = Load<float>(in + 4 * i); break;
      case kAsioFloat64LSB: *out = static_cast<float>(Load<double>(in + 8 * i)); break;
      default: return;  // no conversion: the input is ignored
    }
  }
}

void FloatToAsioSamples(void* destination, int type, const float* source, int channels, int channel,
                        int frames) {
  auto* out = static_cast<unsigned char*>(destination);
  const float* in = source + channel;
  for (int i = 0; i < frames; ++i, in += channels) {
    const float x = *in;
    switch (type) {
      case kAsioInt24MSB: StoreInt24BE(out + 3 * i, FloatToInt32Scaled(x)); break;
      case kAsioInt16LSB: Store<int16_t>(out + 2 * i, FloatToInt16Sample(x)); break;
      case kAsioInt24LSB: StoreInt24LE(out + 3 * i, FloatToInt32Scaled(x)); break;
      // 1.0 becomes 2147483392, or 0x7FFFFF00, so the 32-bit output has the same full scale as the
      // 24-bit one.
      case kAsioInt32LSB: Store<int32_t>(out + 4 * i, FloatToInt32Scaled(x)); break;
      case kAsioFloat32LSB: Store<float>(out + 4 * i, Clamp1(x)); break;
      case kAsioFloat64LSB: Store<double>(out + 8 * i, static_cast<double>(Clamp1(x))); break;
      case kAsioFloat32Unclamped: Store<float>(out + 4 * i, x); break;
      default: return;  // no conversion: the driver's buffer keeps its content
    }
  }
}

int ConvertAsioSamplesResampled(const void* source, int sourceType, int sourceRate, int sourceFrames,
                                void* destination, int destinationType, int destinationRate,
                                int destinationFrames) {
  if (sourceRate <= 0 || destinationRate <= 0 || sourceFrames <= 0) return 0;
  // A count of 0 or less asks for the natural length: 441 frames from 44100 to 48000 give 480.
  if (destinationFrames <= 0)
    destinationFrames = static_cast<int>(std::rint(static_cast<double>(sourceFrames) * destinationRate / sourceRate));
  if (destinationFrames <= 0 || !IsResampledType(destinationType)) return 0;
  const auto* in = static_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  // An unknown source type has size 0 and reads as 0, so the output is silence.
  const int inBytes = AsioSampleTypeBytes(sourceType);
  const int outBytes = AsioSampleTypeBytes(destinationType);
  const double step = static_cast<double>(sourceRate) / destinationRate;
  const int last = sourceFrames - 1;
  for (int i = 0; i < destinationFrames; ++i) {
    // Worked out from i each time, so rounding errors do not add up. From 44100 to 48000 the step
    // is 0.91875, and output 1 mixes 0.08125 of sample 0 with 0.91875 of sample 1.
    const double p = step * i;
    // Positions past the source (a caller asking for more frames than the
    // source covers) hold on to its last sample.
    const int k = p < last ? static_cast<int>(p) : last;
    const double t = p < last ? p - k : 0.0;
    double v = ReadLeftAligned(in + static_cast<size_t>(k) * inBytes, sourceType);
    // The last output frame takes one source sample unmixed, and k < last keeps k + 1 inside the
    // source.
    if (i < destinationFrames - 1 && k < last)
      v = (1.0 - t) * v + t * ReadLeftAligned(in + static_cast<size_t>(k + 1) * inBytes, sourceType);
    WriteLeftAligned(out + static_cast<size_t>(i) * outBytes, destinationType, v);
  }
  return destinationFrames;
}

float Int24ToFloat(const unsigned char* bytes) {
  // The shift brings the value back to 24 bits with its sign, within -8388608 .. 8388607, so the
  // result stays below 1.0.
  return static_cast<float>(LoadInt24LE(bytes) >> 8) / 8388608.0f;
}

// The top 8 bits of v are shifted out, so a sign-extended and a zero-extended 24-bit value give
// the same result.
int32_t Int24LeftAlign(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 8); }

void StoreInt24LE(unsigned char* out, int32_t v) {
  // The low byte is dropped: 0x12345600 is stored as 56 34 12.
  const auto u = static_cast<uint32_t>(v);
  out[0] = static_cast<unsigned char>(u >> 8);
  out[1] = static_cast<unsigned char>(u >> 16);
  out[2] = static_cast<unsigned char>(u >> 24);
}

void StoreInt24BE(unsigned char* out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  out[0] = static_cast<unsigned char>(u >> 24);
  out[1] = static_cast<unsigned char>(u >> 16);
  out[2] = static_cast<unsigned char>(u >> 8);
}

int32_t ReverseInt24ToTop(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  // 0x00563412 becomes 0x12345600, and the top byte of v is ignored.
  return static_cast<int32_t>((u & 0xFF) << 24 | (u & 0xFF00) << 8 | (u & 0xFF0000) >> 8);
}

void SwapBytes16(void* sample) {
  auto* p = static_cast<unsigned char*>(sample);
  std::swap(p[0], p[1]);
}

void SwapBytes24(void* sample) {
  auto* p = static_cast<unsigned char*>(sample);
  std::swap(p[0], p[2]);
}

void SwapBytes32(void* sample) {
  auto* p = static_cast<unsigned char*>(sample);
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

void SwapSampleBytes(void* buffer, int count, int bits) {
  auto* p = static_cast<unsigned char*>(buffer);
  // Other widths, 8 bits among them, leave the buffer as it is.
  void (*swap)(void*) = bits == 16 ? SwapBytes16 : bits == 24 ? SwapBytes24 : bits == 32 ? SwapBytes32 : nullptr;
  if (!swap) return;
  const int bytes = bits / 8;
  for (int i = 0; i < count; ++i) swap(p + static_cast<size_t>(i) * bytes);
}

double UInt32ToDouble(uint32_t v) {
  if (v & 0x80000000u) return static_cast<double>(static_cast<int32_t>(v & 0x7FFFFFFFu)) + kTwoPow31;
  return static_cast<double>(static_cast<int32_t>(v));
}

uint32_t DoubleToUInt32(double v) {
  if (!(v > 0.0)) return 0;  // negative and NaN
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  // Taking 2^31 off first makes the value fit int32_t: 3000000000 becomes 852516352, and the top
  // bit puts the rest back.
  if (v >= kTwoPow31) return static_cast<uint32_t>(static_cast<int32_t>(v - kTwoPow31)) | 0x80000000u;
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

double ReadExtended80(const unsigned char* b) {
  // The exponent has 15 bits with a bias of 16383, and the mantissa holds its leading 1
  // explicitly, hence the further 63 below. 44100 is 40 0E AC 44 and six zero bytes: the exponent
  // is 15 and the mantissa 0xAC44 x 2^48, so the value is 0xAC44 x 2^48 x 2^(15 - 63) = 44100.
  const int exponent = (b[0] & 0x7F) << 8 | b[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | b[i];
  if (exponent == 0 && mantissa == 0) return 0.0;
  // Infinities and NaNs come out as infinities.
  const double magnitude = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (b[0] & 0x80) ? -magnitude : magnitude;
}

void WriteExtended80(double value, unsigned char* b) {
  std::memset(b, 0, 10);
  if (value == 0.0) return;
  const int sign = std::signbit(value) ? 0x8000 : 0;
  int exponent;
  uint64_t mantissa;
  if (std::isnan(value)) {
    exponent = 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    exponent = 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else {
    int e;
    const double fraction = std::frexp(std::fabs(value), &e);  // 0.5 <= fraction < 1
    // The fraction is at least 0.5, so the product has its top bit set, which is the explicit
    // leading 1 of the format, and stays below 2^64.
    mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    // frexp gives 1.0 as 0.5 x 2^1, so e - 1 is the true exponent and 1.0 is stored with 16383.
    exponent = e - 1 + 16383;
  }
  const int head = sign | exponent;
  b[0] = static_cast<unsigned char>(head >> 8);
  b[1] = static_cast<unsigned char>(head);
  for (int i = 9; i >= 2; --i, mantissa >>= 8) b[i] = static_cast<unsigned char>(mantissa);
}
