// The size a picture file declares, read from its headers alone: pictures
// the toolkit writes in each format, and a GIF's frames counted up to the
// caps given.
#include "video/PictureDeclaration.h"

#include <gtest/gtest.h>
#include <wx/anidecod.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/palette.h>
#include <wx/wfstream.h>

#include <string>

#include "support/TempFolder.h"

namespace {

void EnsureHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
}

wxImage Paletted(int width, int height, int shade) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), shade, 0, 0);
  const unsigned char r[] = {static_cast<unsigned char>(shade)}, g[] = {0}, b[] = {0};
  image.SetPalette(wxPalette(1, r, g, b));
  return image;
}

TEST(PictureDeclaration, SizesOfTheToolkitsOwnFiles) {
  EnsureHandlers();
  hmtest::TempFolder folder;
  const struct {
    const char* name;
    wxBitmapType type;
    int format, width, height;
  } cases[] = {
      {"a.png", wxBITMAP_TYPE_PNG, kPicturePng, 301, 7},
      {"a.jpg", wxBITMAP_TYPE_JPEG, kPictureJpeg, 640, 333},
      {"a.bmp", wxBITMAP_TYPE_BMP, kPictureBmp, 17, 1030},
      {"a.gif", wxBITMAP_TYPE_GIF, kPictureGif, 90, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    ASSERT_TRUE(Paletted(c.width, c.height, 200).SaveFile(wxString::FromUTF8(path), c.type));
    TPictureDeclaration declared;
    ASSERT_EQ(ReadPictureDeclaration(path, 300, size_t{128} << 20, &declared), 1);
    EXPECT_EQ(declared.format, c.format);
    EXPECT_EQ(declared.width, c.width);
    EXPECT_EQ(declared.height, c.height);
  }
  TPictureDeclaration declared;
  hmtest::TempFolder::WriteFile(folder / "text.png", "not a picture at all");
  EXPECT_EQ(ReadPictureDeclaration(folder / "text.png", 300, 1000, &declared), 0);
  EXPECT_EQ(ReadPictureDeclaration(folder / "missing.png", 300, 1000, &declared), 0);
}

// A GIF's frames are counted from the first while they fit the frame count
// and the bytes given; its size is its logical screen.
TEST(PictureDeclaration, GifFramesUpToTheCaps) {
  EnsureHandlers();
  hmtest::TempFolder folder;
  const std::string path = folder / "five.gif";
  wxImageArray frames;
  for (int f = 0; f < 5; ++f) frames.Add(Paletted(10, 10, 40 * f + 20));
  {
    wxFileOutputStream out(wxString::FromUTF8(path));
    ASSERT_TRUE(wxGIFHandler().SaveAnimation(frames, &out, false, 40));
  }
  const size_t fileBytes = hmtest::TempFolder::ReadFile(path).size();
  const struct {
    int maxFrames;
    size_t maxBytes;
    int frames, leftOut;
  } cases[] = {
      {300, 1 << 20, 5, 0},
      {3, 1 << 20, 3, 1},
      {300, 2 * 400, 2, 1},  // 400 bytes a frame at 4 bytes a pixel
      {300, 399, 0, 1},
  };
  size_t cut = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxFrames) + " frames, " + std::to_string(c.maxBytes) + " bytes");
    TPictureDeclaration declared;
    EXPECT_EQ(ReadPictureDeclaration(path, c.maxFrames, c.maxBytes, &declared), 1);
    EXPECT_EQ(declared.width, 10);
    EXPECT_EQ(declared.frames, c.frames);
    EXPECT_EQ(declared.framesLeftOut, c.leftOut);
    if (c.frames == 5) EXPECT_EQ(declared.keptBytes, fileBytes - 1) << "all but the trailer";
    if (c.frames == 3) cut = declared.keptBytes;
  }
  // The bytes kept end a frame: the same file cut there, with a trailer,
  // holds exactly those frames.
  ASSERT_GT(cut, 0u);
  const std::string cutPath = folder / "three.gif";
  hmtest::TempFolder::WriteFile(cutPath, hmtest::TempFolder::ReadFile(path).substr(0, cut) + ";");
  TPictureDeclaration three;
  ASSERT_EQ(ReadPictureDeclaration(cutPath, 300, 1 << 20, &three), 1);
  EXPECT_EQ(three.frames, 3);
  EXPECT_EQ(three.framesLeftOut, 0);
}

}  // namespace
