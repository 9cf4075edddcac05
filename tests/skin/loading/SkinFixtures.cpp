/*
 * Builds a small skin on disk for the loader tests: the XML is joined from the caller's strings
 * without escaping, and the pictures are saved beside it under the same base name, where the tests
 * expect the loader to find them.
 */
#include "SkinFixtures.h"

#include <wx/image.h>

#include "support/TempFolder.h"

namespace hmtest {

namespace {

void WriteFlatPicture(const std::string& path, wxBitmapType type) {
  // SaveFile needs a handler for the format. Handlers are global to wxWidgets, so one is added
  // only if none is there yet.
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
  if (wxImage::FindHandler(wxBITMAP_TYPE_BMP) == nullptr) wxImage::AddHandler(new wxBMPHandler);
  wxImage image(8, 8);
  image.SetRGB(wxRect(0, 0, 8, 8), 0x20, 0x22, 0x26);
  image.SaveFile(wxString::FromUTF8(path.c_str()), type);
}

}  // namespace

std::string WriteSkinFixture(const std::string& folder, const std::string& name,
                             const std::string& rootAttributes, const std::string& body,
                             SkinPicture picture) {
  const std::string base = folder + "/" + name;
  TempFolder::WriteFile(base + ".xml", "<?xml version=\"1.0\"?>\n<skin " + rootAttributes + ">\n" +
                                           body + "\n</skin>\n");
  if (picture == SkinPicture::Png || picture == SkinPicture::Both)
    WriteFlatPicture(base + ".png", wxBITMAP_TYPE_PNG);
  if (picture == SkinPicture::Bmp || picture == SkinPicture::Both)
    WriteFlatPicture(base + ".bmp", wxBITMAP_TYPE_BMP);
  return base + ".xml";
}

}  // namespace hmtest
