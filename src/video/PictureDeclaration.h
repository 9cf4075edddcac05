#pragma once
// What a picture file declares before any pixel of it is decoded: its size,
// read from the headers of a GIF, PNG, JPEG or BMP file, and for a GIF the
// frames its block structure holds. Overlay pictures come from outside
// (documents name them), so their cost is weighed on this before the
// toolkit decodes anything: a few bytes may declare gigabytes.
//
// Threads: any; no shared state.
#include <cstddef>
#include <string>

enum { kPictureUnknown = 0, kPictureGif, kPicturePng, kPictureJpeg, kPictureBmp };

struct TPictureDeclaration {
  int format = kPictureUnknown;
  // The picture's size; a GIF's logical screen.
  int width = 0;
  int height = 0;
  // GIF only: how many of its first frames fit the limits the reader was
  // given, the file bytes up to the end of the last of them, and whether
  // frames were left out.
  int frames = 0;
  size_t keptBytes = 0;
  int framesLeftOut = 0;
};

// Reads path's declaration. A GIF's frames are kept from the first on while
// there are at most maxFrames of them, their rectangles at 4 bytes a pixel
// take at most maxBytes in all, and the file bytes up to the end of the last
// one stay within maxBytes. 1 when the format was recognised and its size
// read (a GIF also needs a complete first frame, kept or not); 0 otherwise.
int ReadPictureDeclaration(const std::string& path, int maxFrames, size_t maxBytes, TPictureDeclaration* out);
