#pragma once
// A generated video whose pictures carry their number, for the video tests:
// 25 pictures a second, picture n coloured red n % 256, green n / 256 and
// the given blue, stored uncompressed (so the colours come back exactly),
// with a sine tone as its sound. Header only.
#include <string>

#include "support/FfmpegTool.h"

namespace hmtest {

inline bool WriteNumberedVideo(const std::string& path, int width, int height, double seconds, int blue) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  return RunFfmpeg({"-f", "lavfi", "-i",
                    "color=c=black:s=" + size + ":r=25:d=" + std::to_string(seconds) +
                        ",format=rgb24,geq=r='mod(N,256)':g='trunc(N/256)':b='" + std::to_string(blue) + "'",
                    "-f", "lavfi", "-i", "sine=d=" + std::to_string(seconds), "-c:v", "rawvideo", "-pix_fmt", "bgra",
                    "-c:a", "pcm_s16le", path});
}

// The number of a picture from its first pixel (blue, green, red, alpha).
inline int PictureNumber(const unsigned char* bgra) { return bgra[2] + 256 * bgra[1]; }

}  // namespace hmtest
