#pragma once
// Makes CD+G graphics files for the tests and benchmarks: 300 packets of 24
// bytes per second. Every packet is a graphics command, so every packet gives
// a picture. A palette of 16 colours and a cleared screen come first; then
// every tenth of a second one more 6 x 12 tile is drawn, walking the screen,
// in a colour that changes with it, and every second a tile is XOR-ed over
// the top-left corner, so each picture depends on everything drawn before it.
// WriteCdgBlocks makes a still picture of coloured blocks at known places.
#include <fstream>
#include <string>
#include <vector>

namespace hmtest {

constexpr int kCdgPacketsPerSecond = 300;
constexpr int kCdgWidth = 300;
constexpr int kCdgHeight = 216;
// The screen is 50 x 18 tiles of 6 x 12 pixels.
constexpr int kCdgTileWidth = 6;
constexpr int kCdgTileHeight = 12;

// Eight 4-bit-per-channel colours (0xRGB) into a load-colour-table packet's data.
inline void PutCdgColours(unsigned char* data, const int* rgb) {
  for (int c = 0; c < 8; ++c) {
    const int r = (rgb[c] >> 8) & 15, g = (rgb[c] >> 4) & 15, b = rgb[c] & 15;
    data[2 * c] = static_cast<unsigned char>(((r << 2) | (g >> 2)) & 0x3F);
    data[2 * c + 1] = static_cast<unsigned char>((((g & 3) << 4) | b) & 0x3F);
  }
}

inline bool WriteCdg(const std::string& path, double seconds) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const long packets = static_cast<long>(seconds * kCdgPacketsPerSecond);
  for (long i = 0; i < packets; ++i) {
    unsigned char p[24] = {0x09, 0};  // a graphics command; instruction 0 draws nothing
    unsigned char* data = p + 4;
    if (i == 0 || i == 1) {
      p[1] = i == 0 ? 30 : 31;  // load colour table, low and high halves
      int rgb[8];
      for (int c = 0; c < 8; ++c) {
        const int index = c + 8 * static_cast<int>(i);
        rgb[c] = ((index * 5) & 15) << 8 | ((index * 11 + 3) & 15) << 4 | ((15 - index) & 15);
      }
      PutCdgColours(data, rgb);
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

// A block of whole tiles in one colour of the table.
struct TCdgBlock {
  int colour;
  int column, row;  // first tile (0..49, 0..17)
  int columns, rows;
};

// A still picture: the first eight colours of palette (0xRGB), the screen
// cleared to colour 0, then the blocks tile by tile; every later packet
// draws nothing. seconds long at 300 packets a second.
inline bool WriteCdgBlocks(const std::string& path, double seconds, const int (&palette)[8],
                           const std::vector<TCdgBlock>& blocks) {
  std::vector<unsigned char> packets(static_cast<size_t>(seconds * kCdgPacketsPerSecond) * 24, 0);
  size_t next = 0;
  auto add = [&](int instruction) -> unsigned char* {
    if (next + 24 > packets.size()) return nullptr;
    unsigned char* p = &packets[next];
    next += 24;
    p[0] = 0x09;
    p[1] = static_cast<unsigned char>(instruction);
    return p + 4;
  };
  unsigned char* data = add(30);  // load colour table, low half
  if (data) PutCdgColours(data, palette);
  add(1);  // memory preset: clear the screen to colour 0
  for (const TCdgBlock& block : blocks)
    for (int row = block.row; row < block.row + block.rows; ++row)
      for (int column = block.column; column < block.column + block.columns; ++column) {
        if (!(data = add(6))) return false;  // tile block: every pixel in the second colour
        data[0] = 0;
        data[1] = static_cast<unsigned char>(block.colour);
        data[2] = static_cast<unsigned char>(row);
        data[3] = static_cast<unsigned char>(column);
        for (int line = 0; line < 12; ++line) data[4 + line] = 0x3F;
      }
  for (; next < packets.size(); next += 24) packets[next] = 0x09;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(packets.data()), static_cast<std::streamsize>(packets.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace hmtest
