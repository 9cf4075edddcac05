#pragma once
// Sample-format helpers: device sample types (names, widths, conversion to and
// from the engine's float format), 24-bit packing, byte-order swaps, unsigned
// 32-bit conversions and the 80-bit extended float of AIFF headers.
// Stateless; any thread.
#include <cstdint>

// Device sample type numbers (those of the ASIO interface).
enum : int {
  kAsioInt24MSB = 1,
  kAsioInt16LSB = 16,
  kAsioInt24LSB = 17,
  kAsioInt32LSB = 18,
  kAsioFloat32LSB = 19,
  kAsioFloat64LSB = 20,
  kAsioFloat32Unclamped = 1024,  // private: floats copied as they are (output only)
};

// Name of a type, or "" for an unknown one.
const char* AsioSampleTypeName(int type);
// Bytes per sample, 0 for an unknown type.
int AsioSampleTypeBytes(int type);
// One channel of a device's per-channel buffer into channel `channel` of an
// interleaved float buffer with `channels` channels, and back. A type without
// a conversion leaves the destination as it was.
void AsioSamplesToFloat(const void* source, int type, float* destination, int channels, int channel,
                        int frames);
void FloatToAsioSamples(void* destination, int type, const float* source, int channels, int channel,
                        int frames);
// Linear resampling of one channel between two device buffers; destination
// frames <= 0 takes the resampled length. Returns the frames written (0 when
// nothing could be).
int ConvertAsioSamplesResampled(const void* source, int sourceType, int sourceRate, int sourceFrames,
                                void* destination, int destinationType, int destinationRate,
                                int destinationFrames);

// Signed little-endian 24-bit sample as a float in -1..1.
float Int24ToFloat(const unsigned char* bytes);
int32_t Int24LeftAlign(int32_t v);  // v * 256
// The top three bytes (bits 8..31) of a 32-bit sample as a 3-byte sample.
void StoreInt24LE(unsigned char* out, int32_t v);
void StoreInt24BE(unsigned char* out, int32_t v);
// The low 24 bits in reversed byte order, moved into the top three bytes.
int32_t ReverseInt24ToTop(int32_t v);

void SwapBytes16(void* sample);
void SwapBytes24(void* sample);
void SwapBytes32(void* sample);
// Swaps count samples of 16, 24 or 32 bits; other widths are left alone.
void SwapSampleBytes(void* buffer, int count, int bits);

double UInt32ToDouble(uint32_t v);
// Values outside 0 .. 2^32 - 1 are limited to that range (NaN gives 0).
uint32_t DoubleToUInt32(double v);

// Big-endian IEEE 754 80-bit extended value (10 bytes).
double ReadExtended80(const unsigned char* bytes);
void WriteExtended80(double value, unsigned char* bytes);
