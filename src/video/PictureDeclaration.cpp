#include "video/PictureDeclaration.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Sequential reads of a file; any failure (a short file) sticks.
class Reader {
 public:
  explicit Reader(std::FILE* file) : FFile(file) {}
  bool Bytes(void* out, size_t n) {
    FOk = FOk && std::fread(out, 1, n, FFile) == n;
    return FOk;
  }
  int Byte() {
    unsigned char b = 0;
    return Bytes(&b, 1) ? b : -1;
  }
  bool Skip(long n) {
    FOk = FOk && std::fseek(FFile, n, SEEK_CUR) == 0;
    return FOk;
  }
  size_t Offset() const { return static_cast<size_t>(std::ftell(FFile)); }
  bool Ok() const { return FOk; }

 private:
  std::FILE* FFile;
  bool FOk = true;
};

int Le16(const unsigned char* p) { return p[0] | p[1] << 8; }
int Be16(const unsigned char* p) { return p[0] << 8 | p[1]; }
uint32_t Be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
int32_t Le32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Data sub-blocks up to their terminator, skipped unread. Bounded by the
// file: a sub-block is never longer than 255 bytes.
bool SkipSubBlocks(Reader& in) {
  for (;;) {
    const int length = in.Byte();
    if (length < 0) return false;
    if (length == 0) return true;
    if (!in.Skip(length)) return false;
  }
}

// A colour table follows when the flag's top bit is set.
bool SkipColourTable(Reader& in, int flags) { return !(flags & 0x80) || in.Skip(3L << ((flags & 7) + 1)); }

int ReadGif(Reader& in, int maxFrames, size_t maxBytes, TPictureDeclaration* out) {
  unsigned char screen[7];
  if (!in.Bytes(screen, sizeof screen)) return 0;
  out->width = Le16(screen);
  out->height = Le16(screen + 2);
  if (!SkipColourTable(in, screen[4])) return 0;
  size_t pixelBytes = 0;
  int frames = 0;
  for (;;) {
    const int block = in.Byte();
    if (block == 0x21) {  // extension: its label, then sub-blocks
      if (in.Byte() < 0 || !SkipSubBlocks(in)) break;
    } else if (block == 0x2C) {
      unsigned char image[9];
      if (!in.Bytes(image, sizeof image) || !SkipColourTable(in, image[8]) || in.Byte() < 0 || !SkipSubBlocks(in))
        break;
      ++frames;
      pixelBytes += size_t{4} * Le16(image + 4) * Le16(image + 6);
      if (frames <= maxFrames && pixelBytes <= maxBytes && in.Offset() <= maxBytes) {
        out->frames = frames;
        out->keptBytes = in.Offset();
      } else {
        // The rest is not looked at: a file may hold any number of frames.
        out->framesLeftOut = 1;
        break;
      }
    } else {
      break;  // the trailer, the end of the file, or damage: frames so far count
    }
  }
  return frames > 0 ? 1 : 0;
}

int ReadPng(Reader& in, TPictureDeclaration* out) {
  unsigned char header[20];  // the rest of the signature, then IHDR's length, type and size
  if (!in.Bytes(header, sizeof header) || std::memcmp(header, "\r\n\x1a\n\0\0\0\x0dIHDR", 12) != 0) return 0;
  const uint32_t width = Be32(header + 12), height = Be32(header + 16);
  if (width > INT32_MAX || height > INT32_MAX) return 0;
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  return 1;
}

// The first start-of-frame segment (any of the coding processes) gives the size.
int ReadJpeg(Reader& in, TPictureDeclaration* out) {
  for (;;) {
    int marker = in.Byte();
    if (marker != 0xFF) return 0;
    while (marker == 0xFF) marker = in.Byte();  // fill bytes
    if (marker < 0) return 0;
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    unsigned char length[2];
    if (!in.Bytes(length, 2) || Be16(length) < 2) return 0;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      unsigned char sof[5];  // precision, height, width
      if (!in.Bytes(sof, sizeof sof)) return 0;
      out->height = Be16(sof + 1);
      out->width = Be16(sof + 3);
      return 1;
    }
    if (marker == 0xD9 || marker == 0xDA || !in.Skip(Be16(length) - 2)) return 0;  // no frame before the data
  }
}

int ReadBmp(Reader& in, TPictureDeclaration* out) {
  unsigned char header[24];  // the rest of the file header, then the picture header's start
  if (!in.Bytes(header, sizeof header)) return 0;
  const int32_t size = Le32(header + 12);
  if (size == 12) {  // the oldest header: 16-bit sizes
    out->width = Le16(header + 16);
    out->height = Le16(header + 18);
    return 1;
  }
  if (size < 40) return 0;
  const int32_t width = Le32(header + 16), height = Le32(header + 20);  // negative height: rows top down
  if (width <= 0 || height == 0 || height == INT32_MIN) return 0;
  out->width = width;
  out->height = height < 0 ? -height : height;
  return 1;
}

}  // namespace

int ReadPictureDeclaration(const std::string& path, int maxFrames, size_t maxBytes, TPictureDeclaration* out) {
  if (!out) return 0;
  *out = TPictureDeclaration{};
  FilePtr file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return 0;
  Reader in(file.get());
  unsigned char magic[6];
  if (!in.Bytes(magic, 4)) return 0;
  if (std::memcmp(magic, "GIF8", 4) == 0) {
    if (!in.Bytes(magic + 4, 2) || (std::memcmp(magic + 4, "7a", 2) != 0 && std::memcmp(magic + 4, "9a", 2) != 0))
      return 0;
    out->format = kPictureGif;
    return ReadGif(in, maxFrames, maxBytes, out);
  }
  int read = 0;
  if (std::memcmp(magic, "\x89PNG", 4) == 0) {
    out->format = kPicturePng;
    read = ReadPng(in, out);
  } else if (magic[0] == 0xFF && magic[1] == 0xD8) {
    out->format = kPictureJpeg;
    // Back to the first marker after the start of image.
    read = std::fseek(file.get(), 2, SEEK_SET) == 0 && ReadJpeg(in, out);
  } else if (magic[0] == 'B' && magic[1] == 'M') {
    out->format = kPictureBmp;
    read = std::fseek(file.get(), 2, SEEK_SET) == 0 && ReadBmp(in, out);
  }
  return read;
}
