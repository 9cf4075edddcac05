// One GUI tick's drawing of a four-deck layout: 8 waveform displays of
// 400 x 80, 14 level meters and 4 jog wheels, each drawn into its own bitmap
// as the tick's setters do (run under Xvfb: the toolkit needs a display).
// The peer, measured in the same run, is the floor of any such drawing: one
// plain toolkit copy of each control's rectangle of the skin picture into
// its bitmap. Counters: ms_per_tick, tick_share_pct (of the 38 ms tick
// period) and x_peer (time over the peer's); the tick's parts alone follow.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/QVAttributeBag.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CQVVUMeter.h"
#include "skin/controls/CSpecialWheel.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/windows/QVDialogWindow.h"

namespace {

constexpr double kTickMs = 38.0;
constexpr int kStripes = 441 * 180;  // a three-minute song

struct Layout {
  QVDialogWindow* window = nullptr;
  std::vector<CQVSoundDisplay*> displays;
  std::vector<CQVVUMeter*> meters;
  std::vector<CSpecialWheel*> wheels;
  std::vector<float> stripes;
  int tick = 0;
};

QVAttributeBag Bag(int x, int y, int w, int h) {
  QVAttributeBag bag;
  bag.SetInt("posx", x);
  bag.SetInt("posy", y);
  bag.SetInt("width", w);
  bag.SetInt("height", h);
  return bag;
}

// The toolkit, a skin window and a generated skin picture, made once.
Layout* GetLayout() {
  static Layout* layout = [] {
    wxApp::SetInstance(new wxApp());
    static int argc = 1;
    static char name[] = "hm_bench_skin";
    static char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return static_cast<Layout*>(nullptr);
    auto* l = new Layout;
    l->window = new QVDialogWindow(nullptr, "bench", 0, 0, 1280, 800);
    wxImage picture(1280, 800);
    picture.InitAlpha();
    unsigned char* rgb = picture.GetData();
    unsigned char* alpha = picture.GetAlpha();
    for (int i = 0; i < 1280 * 800; ++i) {
      rgb[3 * i] = static_cast<unsigned char>(i * 7);
      rgb[3 * i + 1] = static_cast<unsigned char>(i / 1280);
      rgb[3 * i + 2] = static_cast<unsigned char>(i % 1280);
      alpha[i] = static_cast<unsigned char>((i % 1280) < 640 ? 255 : (i * 13) & 255);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/hm_bench_skin_" + std::to_string(::getpid()) + ".png";
    picture.SaveFile(path, wxBITMAP_TYPE_PNG);
    LoadSkinBitmap(path);
    std::remove(path.c_str());

    l->stripes.resize(kStripes);
    for (int i = 0; i < kStripes; ++i)
      l->stripes[i] = 0.5f + 0.45f * static_cast<float>(std::sin(i * 0.05)) + (i % 220 == 0 ? 55.0f : 0.0f);
    for (int d = 0; d < 8; ++d) {
      auto* display = new CQVSoundDisplay(l->window, 200 + d, d / 2);
      QVAttributeBag bag = Bag((d % 2) * 420, (d / 2) * 90, 400, 80);
      bag.SetString("datacolor", "#40C0FF");
      bag.SetString("cuecolor", "#FF4040");
      bag.SetString("loopcolor", "#40FF40");
      bag.SetString("cursorcolor", "#FFFFFF");
      bag.SetString("fontcolor", "#FFFF00");
      bag.SetBool("beatdiffvisible", d % 2 == 0 ? 1 : 0);
      bag.SetInt("beatdiffx", 300);
      bag.SetInt("beatdiffy", 4);
      display->LoadFromXml(&bag);
      display->SetText("Artist - Title of the song");
      l->displays.push_back(display);
    }
    for (int m = 0; m < 14; ++m) {
      auto* meter = new CQVVUMeter(l->window, 100 + m, m / 4);
      QVAttributeBag bag = m < 12 ? Bag(860 + m * 14, 0, 10, 160) : Bag(860, 200 + (m - 12) * 14, 160, 10);
      bag.SetString("colorlow", "#00FF00");
      bag.SetString("colormid", "#FFFF00");
      bag.SetString("colorhigh", "#FF0000");
      meter->LoadFromXml(&bag);
      l->meters.push_back(meter);
    }
    for (int w = 0; w < 4; ++w) {
      auto* wheel = new CSpecialWheel(l->window, 300 + w, w);
      QVAttributeBag bag = Bag(w * 170, 400, 160, 160);
      bag.SetInt("transparentwheelx", 700 + w * 10);
      bag.SetInt("transparentwheely", 400);
      wheel->LoadFromXml(&bag);
      l->wheels.push_back(wheel);
    }
    return l;
  }();
  return layout;
}

// What the GUI tick sets on these controls, for every deck playing.
int Position(const Layout& l, int deck) { return (l.tick * 168 + deck * 5000) % (kStripes - 2000); }

void TickDisplays(Layout& l) {
  for (int d = 0; d < 4; ++d) {
    const int position = Position(l, d);  // frames / 100 move 168 in 38 ms
    for (int k = 0; k < 2; ++k)
      l.displays[static_cast<size_t>(2 * d + k)]->SetDeckState(
          l.stripes.data(), 1, position, kStripes, 1.02, position - 400, 1, 0, position + 100,
          position + 900);
    if (l.tick % 2) l.displays[static_cast<size_t>(2 * d)]->SetBeatInfo(0.1f, 0.3f, 0, 0, 0, l.tick % 4);
  }
}

void TickWheels(Layout& l) {
  for (int d = 0; d < 4; ++d)
    l.wheels[static_cast<size_t>(d)]->SetPlayPosition(Position(l, d) * 100 / 44100.0, 33);
}

void TickMeters(Layout& l) {
  for (size_t m = 0; m < l.meters.size(); ++m)
    l.meters[m]->SetLevelDb(-30.0f + 25.0f * static_cast<float>(std::sin(l.tick * 0.3 + m)));
}

void Tick(Layout& l) {
  ++l.tick;
  TickDisplays(l);
  TickWheels(l);
  TickMeters(l);
}

// The floor: one toolkit copy of each control's rectangle of the picture.
void PeerTick(Layout& l) {
  wxMemoryDC* skin = GetSkinBackBufferDC();
  auto copy = [skin](QVCustomControl* c) {
    c->FMemoryDC.Blit(0, 0, c->FWidth, c->FHeight, skin, c->GetPosition().x, c->GetPosition().y,
                      wxCOPY);
  };
  for (auto* c : l.displays) copy(c);
  for (auto* c : l.meters) copy(c);
  for (auto* c : l.wheels) copy(c);
}

double g_peerMs = 0.0;

double TimeTicks(benchmark::State& state, Layout& l, void (*run)(Layout&)) {
  int64_t ticks = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    run(l);
    ++ticks;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return ticks > 0 ? ms / static_cast<double>(ticks) : 0.0;
}

void BM_PeerPlainCopies(benchmark::State& state) {
  Layout* l = GetLayout();
  if (!l) {
    state.SkipWithError("the toolkit did not start (no display?)");
    return;
  }
  g_peerMs = TimeTicks(state, *l, PeerTick);
  state.counters["ms_per_tick"] = g_peerMs;
}

void BM_GuiTickDrawing(benchmark::State& state) {
  Layout* l = GetLayout();
  if (!l) {
    state.SkipWithError("the toolkit did not start (no display?)");
    return;
  }
  const double ms = TimeTicks(state, *l, Tick);
  state.counters["ms_per_tick"] = ms;
  state.counters["tick_share_pct"] = ms / kTickMs * 100.0;
  if (g_peerMs > 0) state.counters["x_peer"] = ms / g_peerMs;
}

}  // namespace

// The tick's parts alone (ms per tick), to see where the time goes.
template <void (*Part)(Layout&)>
void AdvanceAnd(Layout& l) {
  ++l.tick;
  Part(l);
}

template <void (*Part)(Layout&)>
void BM_TickPart(benchmark::State& state) {
  Layout* l = GetLayout();
  if (!l) {
    state.SkipWithError("the toolkit did not start (no display?)");
    return;
  }
  state.counters["ms_per_tick"] = TimeTicks(state, *l, AdvanceAnd<Part>);
}

BENCHMARK(BM_PeerPlainCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiTickDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickPart<TickDisplays>)->Name("BM_TickPart/8_displays")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickPart<TickMeters>)->Name("BM_TickPart/14_meters")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickPart<TickWheels>)->Name("BM_TickPart/4_wheels")->Unit(benchmark::kMillisecond);
