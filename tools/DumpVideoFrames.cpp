// Writes a few pictures of a music video or CD+G file as PNG images, as the
// video decoder delivers them to the video output, for a person to look at.
//   hm_dumpframes INPUT OUTPUT-FOLDER [COUNT [FROM-SECONDS [STEP-SECONDS]]]
// A ".cdg" file needs its ".mp3" beside it. Pictures are taken COUNT times
// (default 5) every STEP-SECONDS (default 1) from FROM-SECONDS (default 0) on;
// each file is named after its number and the picture's time.
#include <wx/image.h>
#include <wx/init.h>
#include <wx/string.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/codecs/DecoderVideo.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 6) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT-FOLDER [COUNT [FROM-SECONDS [STEP-SECONDS]]]\n", argv[0]);
    return 2;
  }
  const int count = argc > 3 ? std::atoi(argv[3]) : 5;
  const double from = argc > 4 ? std::atof(argv[4]) : 0.0;
  const double step = argc > 5 ? std::atof(argv[5]) : 1.0;
  wxInitializer toolkit;
  if (!toolkit.IsOk()) {
    std::fprintf(stderr, "cannot start the toolkit\n");
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);

  CDecoderVideo video(-1);
  TQVAudioFormat format{};
  if (!video.Open(wxString::FromUTF8(argv[1]), &format, 0)) {
    std::fprintf(stderr, "cannot open %s (see the log above)\n", argv[1]);
    return 1;
  }
  const int width = video.GetWidth();
  const int height = video.GetHeight();
  video.SetOutputFormat(width, height, 3);  // RGB, as the image wants it
  std::printf("%s: %d x %d, %.3f pictures/s, sound %d Hz, %.2f s\n", argv[1], width, height, video.GetFrameRate(),
              format.FSampleRate, video.GetSeconds());
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
  std::unique_ptr<unsigned char, decltype(&std::free)> pixels(
      static_cast<unsigned char*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)), &std::free);
  double time = 0.0;
  // The first picture places the decoder; the later ones may reposition it.
  video.seekTo(pixels.get(), &time, -1);
  int written = 0;
  for (int i = 0; i < count; ++i) {
    const int target = static_cast<int>((from + i * step) * format.FSampleRate);
    if (!video.seekTo(pixels.get(), &time, target)) break;
    // The image takes its own copy of the pixels.
    wxImage image(width, height, pixels.get(), true);
    char name[64];
    std::snprintf(name, sizeof name, "/frame%03d-%08.3fs.png", i, time);
    const std::string path = std::string(argv[2]) + name;
    if (!image.Copy().SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
    ++written;
  }
  video.Close();
  return written > 0 ? 0 : 1;
}
