#include "dialogs/SmallDialogs.h"

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <cstdint>
#include <vector>

#include "dialogs/LayoutSizers.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/StandardDialogs.h"

namespace {

constexpr char kAboutProductVersion[] = "v7.0.0";

// The logo banner as raw 24-bit RGB rows, top row first: a white field with
// the product name on the left and a record on the right. The two variants
// differ in the record's label colour. Drawn once, on first use.
const std::vector<uint8_t>& LogoPixels(int index) {
  static std::vector<uint8_t> pictures[2];
  std::vector<uint8_t>& rgb = pictures[index];
  if (!rgb.empty()) return rgb;
  wxBitmap canvas(kLogoWidth, kLogoHeight, 24);
  {
    wxMemoryDC dc(canvas);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetTextForeground(wxColour(30, 30, 30));
    dc.SetFont(wxFontInfo(30).Family(wxFONTFAMILY_SWISS).Bold());
    dc.DrawText(kProductName, 20, 75);
    const wxPoint centre(300, 100);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(20, 20, 20)));
    dc.DrawCircle(centre, 85);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(60, 60, 60)));
    for (int r = 40; r < 85; r += 6) dc.DrawCircle(centre, r);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(index == 0 ? wxColour(200, 40, 40) : wxColour(40, 90, 200)));
    dc.DrawCircle(centre, 30);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawCircle(centre, 4);
  }
  const wxImage image = canvas.ConvertToImage();
  rgb.assign(image.GetData(), image.GetData() + 3 * kLogoWidth * kLogoHeight);
  return rgb;
}

wxSizer* BuildPicturePanel(wxWindow* parent, bool fit, bool setSizer, int picture) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticBitmap(parent, kImagePanelPictureId, MakeBitmapFromResource(picture)), 0, wxALL, 5);
  return FinishLayout(parent, top, fit, setSizer);
}

}  // namespace

void ShowAboutBox(int, int, int) {
  ShowMessageBox(wxString(kProductName) + " - " + kAboutProductVersion, GetLanguageTextByName("txt_about"));
}

wxBitmap MakeBitmapFromResource(int index) {
  if (index != 0 && index != 1) return wxBitmap();
  const std::vector<uint8_t>& rgb = LogoPixels(index);
  // wxImage takes a copy it may free; the table stays ours.
  wxImage image(kLogoWidth, kLogoHeight, const_cast<unsigned char*>(rgb.data()), true);
  return wxBitmap(image.Copy());
}

wxSizer* BuildImagePanelLayout(wxWindow* parent, bool fit, bool setSizer) {
  return BuildPicturePanel(parent, fit, setSizer, 0);
}

wxSizer* BuildImagePanelLayout2(wxWindow* parent, bool fit, bool setSizer) {
  return BuildPicturePanel(parent, fit, setSizer, 1);
}
