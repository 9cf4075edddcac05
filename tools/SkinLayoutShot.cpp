// Loads a skin into the skinned main window with every control of the control
// table and writes what the window shows as a PNG image, for a person to look
// at: the window's background from the skin picture, each control the skin
// placed drawn from its own bitmap where it has drawn one, and outlined with
// its action name (so controls whose drawing is not built yet still show
// where they sit).
//   hm_skinlayoutshot [--sampler-page] [--demo-list] [SKIN.xml] [OUTPUT.png]
// With --sampler-page the eight sampler slot panels are built on page 7 of
// the main group and that page is shown instead of the first. With
// --demo-list the playlist views show a small made-up track list (the tool
// loads no lists of its own).
// Defaults: "skins/vorlentix_vj7.xml" and "skin-layout.png". Needs a display
// (run it under xvfb-run on a machine without one); the picture is composed
// from the back buffer and the controls' bitmaps, so no window manager or
// screen grab is involved.
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/LanguageTexts.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "library/LibraryControls.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"
#include "skin/loading/SkinTableHost.h"

namespace {

wxPoint InMainClient(wxWindow* window, wxWindow* main) {
  wxPoint at(0, 0);
  for (wxWindow* w = window; w && w != main; w = w->GetParent()) at += w->GetPosition();
  return at;
}

bool ShownInMain(wxWindow* window, wxWindow* main) {
  for (wxWindow* w = window; w && w != main; w = w->GetParent())
    if (!w->IsShown()) return false;
  return true;
}

// Twenty-four rows with a cursor, a next track, a loaded one, a highlight and
// a small selection, shown in every playlist view.
void ShowDemoList(CQVAbstractList& list) {
  static const char* const kArtists[] = {"Mira Kessel", "The Lanterns", "Oskar Veil", "Nightjar"};
  static const char* const kGenres[] = {"House", "Techno", "Disco", "Pop"};
  for (int i = 0; i < 24; ++i) {
    TQVListElement e;
    e.SetText(kColumnTitle, wxString::Format("Demo track %02d", i + 1));
    e.SetText(kColumnArtist, kArtists[i % 4]);
    e.SetText(kColumnGenre, kGenres[i % 4]);
    e.SetBPMText(118.0f + static_cast<float>(i % 9));
    e.SetTimeText(200000 + i * 7000);
    e.SetKeyText(1 + i % 24);
    e.SetText(kColumnFileName, wxString::Format("/music/demo/track%02d.mp3", i + 1));
    e.FLoaded = i == 1;
    e.FHighlight = i == 6 ? 1 : -1;
    list.InsertElement(e, -1, wxString());
  }
  list.SelectRange(9, 10, 1);
  for (const char* action : {"playlist", "lh_playlist"}) {
    const int id = GetActionIdByName(action);
    if (auto* view = id > 0 ? dynamic_cast<CQVPlaylist*>(g_controls[id]) : nullptr) {
      view->SetList(&list, 1);
      view->SetNextCursor(4);
      view->SetMainCursor(3);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool samplerPage = false;
  bool demoList = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--sampler-page")
      samplerPage = true;
    else if (std::string(argv[i]) == "--demo-list")
      demoList = true;
    else
      args.emplace_back(argv[i]);
  }
  const std::string skin = args.size() > 0 ? args[0] : "skins/vorlentix_vj7.xml";
  const std::string output = args.size() > 1 ? args[1] : "skin-layout.png";
  wxApp::SetInstance(new wxApp());
  wxInitializer toolkit(argc, argv);
  if (!toolkit.IsOk()) {
    std::fprintf(stderr, "cannot start the toolkit (is a display set?)\n");
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  wxImage::AddHandler(new wxBMPHandler);

  // The English texts, so labels such as the browser's rows read as they do
  // in the program (run from the source folder).
  InstallSkinLanguageVocabulary();
  LoadLanguageFile("languages/english.xml");
  RegisterLibraryControls();
  TSkinLoaderHooks hooks;
  hooks.setSamplerPanelTemplate = SetSamplerPanelTemplate;
  SetSkinLoaderHooks(&hooks);
  auto* main = new QVMainWindow("skin layout", 0, 0, 800, 600, nullptr, 0);
  std::vector<std::unique_ptr<CQVSamplerSlotPanel>> samplerPanels;
  if (samplerPage && g_mainGroup && g_mainGroup->GetPanel(7)) {
    for (int i = 0; i < kSamplerPanelCount; ++i)
      samplerPanels.push_back(std::make_unique<CQVSamplerSlotPanel>(g_mainGroup->GetPanel(7), 10, 10));
  }
  LoadSkin(skin.c_str(), main);
  if (samplerPage && g_mainGroup) g_mainGroup->ShowPanel(7);
  if (!main->IsShown()) {
    std::fprintf(stderr, "the skin '%s' did not load\n", skin.c_str());
    return 1;
  }
  CQVAbstractList demo;
  if (demoList) ShowDemoList(demo);
  const wxSize size = main->GetClientSize();
  wxBitmap shot(size.GetWidth(), size.GetHeight(), 24);
  wxMemoryDC dc(shot);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  if (wxImage* picture = GetSkinImage(); picture && picture->IsOk()) {
    const wxRect part = wxRect(main->FPictureX, main->FPictureY, size.GetWidth(), size.GetHeight())
                            .Intersect(wxRect(picture->GetSize()));
    if (!part.IsEmpty()) dc.DrawBitmap(wxBitmap(picture->GetSubImage(part)), 0, 0);
  }

  // The shown pages of the skin's own groups, their backgrounds from the
  // picture, under the controls.
  for (QVCustomGroup* group : g_skinGroups) {
    QVCustomPanel* page = group ? group->GetPanel(-1) : nullptr;
    wxImage* picture = GetSkinImage();
    if (!page || !page->FTransparent || !ShownInMain(page, main) || !picture || !picture->IsOk()) continue;
    const wxRect part =
        wxRect(wxPoint(page->FPictureX, page->FPictureY), page->GetSize()).Intersect(wxRect(picture->GetSize()));
    if (!part.IsEmpty()) dc.DrawBitmap(wxBitmap(picture->GetSubImage(part)), InMainClient(page, main));
  }

  wxFont font(wxFontInfo(7).Family(wxFONTFAMILY_SWISS));
  dc.SetFont(font);
  int placed = 0;
  for (const auto& table : {&g_controls, &g_namedControls}) {
    for (QVCustomControl* control : *table) {
      if (!control || !control->IsLoaded() || !ShownInMain(control, main)) continue;
      ++placed;
      const wxPoint at = InMainClient(control, main);
      const wxRect rect(at, control->GetSize());
      if (control->FIsDrawable && control->FBitmap.IsOk()) dc.DrawBitmap(control->FBitmap, at);
      // The skin's own controls (tabs) show their picture only.
      if (table == &g_namedControls) continue;
      dc.SetPen(wxPen(wxColour(0x5A, 0x61, 0x6C)));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(rect);
      dc.SetTextForeground(wxColour(0xB8, 0xBE, 0xC6));
      dc.SetClippingRegion(rect);
      const int id = control->GetControlId();
      dc.DrawText(id < kSkinActionCount ? GetActionName(id) : "", at.x + 2, at.y + 1);
      dc.DestroyClippingRegion();
    }
  }
  dc.SelectObject(wxNullBitmap);
  if (!shot.ConvertToImage().SaveFile(output, wxBITMAP_TYPE_PNG)) {
    std::fprintf(stderr, "cannot write '%s'\n", output.c_str());
    return 1;
  }
  std::printf("%s: %d x %d, %d controls placed\n", output.c_str(), size.GetWidth(),
              size.GetHeight(), placed);
  samplerPanels.clear();
  main->Destroy();
  return 0;
}
