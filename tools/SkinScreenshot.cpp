// Builds the skinned main window with every skin control of the control
// table, gives each control a cell of a grid over a generated skin picture,
// and writes what the window shows as a PNG image, for a person to look at.
//   hm_skinshot [OUTPUT.png]        (default "skin-screenshot.png")
// Needs a display (run it under xvfb-run on a machine without one). The
// picture is composed from each control's own bitmap, the way the controls
// repaint themselves, so it does not depend on a window manager.
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <string>

#include "library/LibraryControls.h"
#include "common/QVAttributeBag.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/windows/SkinControlTable.h"

namespace {
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr int kCellWidth = 40;
constexpr int kCellHeight = 18;
constexpr int kGridTop = 230;

// A soft gradient as the skin picture, so uncovered background is visible.
bool WriteSkinPicture(const wxString& path) {
  wxImage image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      image.SetRGB(x, y, static_cast<unsigned char>(40 + x * 60 / kWidth),
                   static_cast<unsigned char>(50 + y * 60 / kHeight), 90);
  return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

// Position of window in the main window's client area.
wxPoint InMainClient(wxWindow* window, wxWindow* main) {
  wxPoint at(0, 0);
  for (wxWindow* w = window; w && w != main; w = w->GetParent()) at += w->GetPosition();
  return at;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string output = argc > 1 ? argv[1] : "skin-screenshot.png";
  wxApp::SetInstance(new wxApp());
  wxInitializer toolkit(argc, argv);
  if (!toolkit.IsOk()) {
    std::fprintf(stderr, "cannot start the toolkit (is a display set?)\n");
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);

  RegisterLibraryControls();
  auto* main = new QVMainWindow("skin screenshot", 0, 0, kWidth, kHeight, nullptr, 0);
  const wxString picture = wxFileName::CreateTempFileName("hmskin") + ".png";
  if (!WriteSkinPicture(picture) || !LoadSkinBitmap(picture)) {
    std::fprintf(stderr, "cannot make the skin picture\n");
    return 1;
  }
  wxRemoveFile(picture);
  TQVSkinWindowRecord record;
  record.width = kWidth;
  record.height = kHeight;
  main->ApplySkinWindow(record);

  QVAttributeBag pageBag;
  pageBag.SetInt("transparent", 1);
  g_mainGroup->LoadFromXml(&pageBag);

  int cell = 0;
  int placed = 0;
  for (QVCustomControl* control : g_controls) {
    if (!control) continue;
    QVAttributeBag bag;
    if (control->GetParent() == main) {
      const int columns = kWidth / kCellWidth;
      bag.SetInt("posx", (cell % columns) * kCellWidth + 1);
      bag.SetInt("posy", kGridTop + (cell / columns) * kCellHeight + 1);
      bag.SetInt("width", kCellWidth - 2);
      bag.SetInt("height", kCellHeight - 2);
      ++cell;
    } else if (control->GetParent() == g_mainGroup->GetPanel(0)) {
      // The two lists of the first page share it side by side.
      bag.SetInt("posx", control->FControlId == 420 ? 10 : 420);
      bag.SetInt("posy", 10);
      bag.SetInt("width", 380);
      bag.SetInt("height", 180);
    } else {
      continue;  // the confirmation dialog's controls
    }
    control->LoadFromXml(&bag);
    ++placed;
  }
  main->Show();
  wxTheApp->ProcessPendingEvents();

  wxBitmap shot(kWidth, kHeight, 24);
  {
    wxMemoryDC dc(shot);
    dc.Blit(0, 0, kWidth, kHeight, GetSkinBackBufferDC(), 0, 0);
    QVCustomPanel* page = g_mainGroup->GetPanel(-1);
    if (page) {
      const wxPoint at = InMainClient(page, main);
      dc.SetDeviceOrigin(at.x, at.y);
      page->PaintBackground(dc, page->GetSize().x, page->GetSize().y);
    }
    for (QVCustomControl* control : g_controls) {
      if (!control || !control->IsShown() || !control->GetParent()->IsShown()) continue;
      const wxPoint at = InMainClient(control, main);
      dc.SetDeviceOrigin(at.x, at.y);
      control->PaintInto(dc, control->FWidth, control->FHeight);
    }
  }
  const bool saved = shot.ConvertToImage().SaveFile(wxString::FromUTF8(output), wxBITMAP_TYPE_PNG);
  std::printf("%d controls placed, %s %s\n", placed, saved ? "wrote" : "cannot write",
              output.c_str());
  main->Destroy();
  wxTheApp->ProcessIdle();
  return saved ? 0 : 1;
}
