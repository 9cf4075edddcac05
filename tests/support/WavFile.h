#pragma once
// Writes a 16-bit PCM WAV file for tests that need a song on disk.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hmtest {

// interleaved holds channels samples per frame. False when not written.
inline bool WriteWav16(const std::string& path, const std::vector<int16_t>& interleaved, int channels, int rate) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(int16_t));
  const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
  std::fwrite("RIFF", 1, 4, file);
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, file);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * blockAlign);
  u16(blockAlign);
  u16(16);
  std::fwrite("data", 1, 4, file);
  u32(dataBytes);
  const bool written = std::fwrite(interleaved.data(), 1, dataBytes, file) == dataBytes;
  return std::fclose(file) == 0 && written;
}

}  // namespace hmtest
