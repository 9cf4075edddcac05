#pragma once
// Makes CD+G graphics files for the tests and benchmarks: 300 packets of 24
// bytes per second. Every packet is a graphics command, so every packet gives
// a picture. A palette of 16 colours and a cleared screen come first; then
// every tenth of a second one more 6 x 12 tile is drawn, walking the screen,
// in a colour that changes with it, and every second a tile is XOR-ed over
// the top-left corner, so each picture depends on everything drawn before it.
#include <fstream>
#include <string>

namespace hmtest {

constexpr int kCdgPacketsPerSecond = 300;
constexpr int kCdgWidth = 300;
constexpr int kCdgHeight = 216;

inline bool WriteCdg(const std::string& path, double seconds) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const long packets = static_cast<long>(seconds * kCdgPacketsPerSecond);
  for (long i = 0; i < packets; ++i) {
    unsigned char p[24] = {0x09, 0};  // a graphics command; instruction 0 draws nothing
    unsigned char* data = p + 4;
    if (i == 0 || i == 1) {
      p[1] = i == 0 ? 30 : 31;  // load colour table, low and high halves
      for (int c = 0; c < 8; ++c) {
        const int index = c + 8 * static_cast<int>(i);
        const int r = (index * 5) & 15, g = (index * 11 + 3) & 15, b = (15 - index) & 15;
        data[2 * c] = static_cast<unsigned char>(((r << 2) | (g >> 2)) & 0x3F);
        data[2 * c + 1] = static_cast<unsigned char>((((g & 3) << 4) | b) & 0x3F);
      }
    } else if (i == 2) {
      p[1] = 1;  // memory preset: clear the screen to colour 0
    } else if (i % 30 == 0) {
      const long tile = i / 30;
      p[1] = (i % kCdgPacketsPerSecond == 0) ? 38 : 6;  // XOR tile each second, else a normal tile
      data[0] = static_cast<unsigned char>(tile % 16);
      data[1] = static_cast<unsigned char>((tile * 7 + 5) % 16);
      data[2] = static_cast<unsigned char>(p[1] == 38 ? 0 : (tile / 50) % 18);
      data[3] = static_cast<unsigned char>(p[1] == 38 ? 0 : tile % 50);
      for (int row = 0; row < 12; ++row) data[4 + row] = static_cast<unsigned char>((tile + row * 13) & 0x3F);
    }
    out.write(reinterpret_cast<const char*>(p), sizeof p);
  }
  return static_cast<bool>(out.flush());
}

}  // namespace hmtest
