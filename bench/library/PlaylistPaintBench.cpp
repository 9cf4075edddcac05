// One paint of the playlist view (764 x 360, the default skin's size) showing
// a 50,000-row list scrolled to its middle, next to its peer measured in the
// same run: one plain fill of the same area on the same kind of surface.
// Figures: ms per paint and the ratio to the fill ("ms", "fill_ms", "x_fill").
// Needs a display (run under xvfb-run); without one it reports an error.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>

#include "common/QVAttributeBag.h"
#include "library/CQVAbstractList.h"
#include "library/CQVPlaylist.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/loading/QVMainWindow.h"

namespace {

constexpr int kPaintRows = 50000;
constexpr int kWidth = 764;
constexpr int kHeight = 360;

struct Scene {
  bool ok = false;
  CQVAbstractList list;
  CQVPlaylist* view = nullptr;
};

Scene& GetScene() {
  static Scene* scene = [] {
    auto* s = new Scene;
    static int argc = 1;
    static char name[] = "hm_bench_library";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) return s;
    wxInitAllImageHandlers();
    auto* main = new QVMainWindow("bench", 0, 0, 1024, 768, nullptr, 0);
    wxImage picture(1024, 768);
    picture.SetRGB(wxRect(0, 0, 1024, 768), 24, 26, 30);
    const wxString path = wxFileName::CreateTempFileName("hm_playlist_bench") + ".bmp";
    if (!picture.SaveFile(path, wxBITMAP_TYPE_BMP) || LoadSkinBitmap(path) != 1) return s;
    wxRemoveFile(path);
    for (int i = 0; i < kPaintRows; ++i) {
      auto* e = new TQVListElement;
      e->SetText(kColumnTitle, wxString::Format("Title of the song number %d", i));
      e->SetText(kColumnArtist, wxString::Format("Artist %d", i % 977));
      e->SetText(kColumnAlbum, "An album");
      e->SetText(kColumnGenre, "Dance");
      e->SetBPMText(80.0f + static_cast<float>(i % 900) / 10.0f);
      e->SetTimeText(180000 + (i % 120) * 1000);
      e->SetText(kColumnFileName, wxString::Format("/music/library/%06d.mp3", i));
      s->list.AppendBuiltElement(e, "");
    }
    s->view = new CQVPlaylist(main, 420, -1);
    QVAttributeBag bag;
    bag.SetInt("width", kWidth);
    bag.SetInt("height", kHeight);
    bag.SetInt("posx", 0);
    bag.SetInt("posy", 0);
    bag.SetInt("fontsize", 2);
    bag.SetString("fontcolor", "#C8CCD2");
    bag.SetString("gridcolor", "#1C1F24");
    bag.SetString("cursorcolor", "#2F4A66");
    bag.SetString("slidercolor", "#3A3F48");
    bag.SetString("headerfillcolor", "#1E2126");
    bag.SetString("headerbordercolor", "#2C3037");
    bag.SetString("headerfontcolor", "#8A9099");
    s->view->LoadFromXml(&bag);
    s->view->SetList(&s->list, 0);
    s->view->SetMainCursor(kPaintRows / 2);
    s->ok = true;
    return s;
  }();
  return *scene;
}

void BM_PlaylistPaintMiddleOf50000(benchmark::State& state) {
  Scene& scene = GetScene();
  if (!scene.ok) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  CQVPlaylist& view = *scene.view;
  wxMemoryDC& dc = view.FMemoryDC;
  double paint = 0, fill = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    view.Draw();
    wxColour probe;
    dc.GetPixel(1, 1, &probe);
    auto t1 = std::chrono::steady_clock::now();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, kWidth, kHeight);
    // Both are done once the surface's pixels are; reading one forces it.
    dc.GetPixel(1, 1, &probe);
    auto t2 = std::chrono::steady_clock::now();
    paint += std::chrono::duration<double, std::milli>(t1 - t0).count();
    fill += std::chrono::duration<double, std::milli>(t2 - t1).count();
    ++n;
  }
  state.counters["ms"] = paint / static_cast<double>(n);
  state.counters["fill_ms"] = fill / static_cast<double>(n);
  state.counters["x_fill"] = fill > 0 ? paint / fill : 0;
  state.counters["first_row"] = static_cast<double>(static_cast<int>(view.FVScroll.GetDataOffset()) / view.FLineHeight);
}
BENCHMARK(BM_PlaylistPaintMiddleOf50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
