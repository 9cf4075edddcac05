// Track lists of 10,000, 50,000 and 200,000 rows (the benchmark's argument):
// one search keystroke (the search filter set again with a longer text, as
// typing does) and one sort by title. Each is measured next to its floor in
// the same run: the keystroke against finding the same words in the same
// number of ready lower-cased texts, the sort against a stable sort of the
// same ready keys. Figures: ms per operation and the ratio to the floor
// (counters "ms", "floor_ms" and "x_floor"), in processor time; "us_per_row"
// shows how an operation scales with the list.
#include <benchmark/benchmark.h>
#include <wx/string.h>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "library/CQVAbstractList.h"

namespace {


const char* const kWords[] = {"love", "night", "dance", "heart", "fire", "summer", "baby", "dream", "light",
                              "party", "music", "girl", "boy", "rain", "city", "gold", "blue", "wild",
                              "forever", "tonight", "Ärger", "Straße", "über", "señor", "crème"};

std::string Words(std::mt19937& random, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[random() % std::size(kWords)];
  }
  return out;
}

// The list of that many rows, made once.
CQVAbstractList& Rows(int rows) {
  static std::map<int, std::unique_ptr<CQVAbstractList>> lists;
  std::unique_ptr<CQVAbstractList>& made = lists[rows];
  if (!made) {
    auto* l = new CQVAbstractList;
    std::mt19937 random(7);
    for (int i = 0; i < rows; ++i) {
      auto* e = new TQVListElement;
      e->SetText(kColumnTitle, wxString::FromUTF8(Words(random, 3)));
      e->SetText(kColumnArtist, wxString::FromUTF8(Words(random, 2)));
      e->SetText(kColumnAlbum, wxString::FromUTF8(Words(random, 2)));
      e->SetText(kColumnGenre, "Dance");
      e->SetBPMText(80.0f + static_cast<float>(random() % 900) / 10.0f);
      e->SetKeyText(1 + static_cast<int>(random() % 24));
      e->SetText(kColumnYear, wxString::Format("%d", 1960 + static_cast<int>(random() % 60)));
      e->SetText(kColumnFileName, wxString::Format("/music/library/%06d.mp3", i));
      e->FLengthMs = 180000 + static_cast<int>(random() % 120000);
      l->AppendBuiltElement(e, "");
    }
    made.reset(l);
  }
  return *made;
}

void ReportRows(benchmark::State& state, int rows, double ms) {
  state.counters["rows"] = rows;
  state.counters["us_per_row"] = ms * 1000.0 / rows;
}

// The keystrokes of typing "dance ni" and deleting it again.
const std::vector<wxString>& Keystrokes() {
  static const std::vector<wxString> keys = [] {
    const std::string typed = "dance ni";
    std::vector<wxString> out;
    for (size_t n = 1; n <= typed.size(); ++n) out.push_back(wxString::FromUTF8(typed.substr(0, n)));
    for (size_t n = typed.size() - 1; n >= 1; --n) out.push_back(wxString::FromUTF8(typed.substr(0, n)));
    return out;
  }();
  return keys;
}

// Times are the thread's processor time, so that other programs sharing the
// machine do not count.
struct ThreadClock {
  static double Now() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
};

// Runs one keystroke of the list and one of the floor alternately, so both
// see the same machine load, and reports the mean of each.
void BM_SearchKeystroke(benchmark::State& state) {
  CQVAbstractList& list = Rows(static_cast<int>(state.range(0)));
  list.SetSearchFilter("warm", 0, nullptr, 0, -1);  // builds the cached search texts
  list.ClearSearchFilter();
  std::vector<std::wstring> texts;
  for (int i = 0; i < list.GetCount(); ++i) texts.push_back(ListSearchText(*list.GetElement(i)));
  const auto& keys = Keystrokes();
  size_t k = 0;
  double listMs = 0.0, floorMs = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    const wxString& key = keys[k++ % keys.size()];
    auto start = ThreadClock::Now();
    list.SetSearchFilter(key, 0, nullptr, 0, -1);
    listMs += (ThreadClock::Now() - start);
    benchmark::DoNotOptimize(list.GetCount());

    start = ThreadClock::Now();
    std::wstring lower = LowerForSearch(key);
    std::vector<std::wstring> words;
    for (size_t at = 0; at < lower.size();) {
      const size_t s = lower.find_first_not_of(L' ', at);
      if (s == std::wstring::npos) break;
      const size_t e = std::min(lower.find(L' ', s), lower.size());
      words.push_back(lower.substr(s, e - s));
      at = e;
    }
    std::vector<const std::wstring*> hits;
    for (const std::wstring& t : texts)
      if (std::all_of(words.begin(), words.end(), [&](const std::wstring& w) { return t.find(w) != t.npos; }))
        hits.push_back(&t);
    floorMs += (ThreadClock::Now() - start);
    benchmark::DoNotOptimize(hits.size());
    ++runs;
  }
  list.ClearSearchFilter();
  state.counters["ms"] = listMs / runs;
  state.counters["floor_ms"] = floorMs / runs;
  state.counters["x_floor"] = listMs / floorMs;
  ReportRows(state, list.GetCount(), listMs / runs);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(64)->Arg(10000)->Arg(50000)->Arg(200000);

// The first keystroke after every row changed: no cached search text.
void BM_SearchFirstKeystroke(benchmark::State& state) {
  CQVAbstractList& list = Rows(static_cast<int>(state.range(0)));
  double listMs = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    list.ClearSearchFilter();
    for (int i = 0; i < list.GetCount(); ++i) list.GetElement(i)->InvalidateTextCache();
    state.ResumeTiming();
    const auto start = ThreadClock::Now();
    list.SetSearchFilter("d", 0, nullptr, 0, -1);
    listMs += (ThreadClock::Now() - start);
    ++runs;
  }
  list.ClearSearchFilter();
  state.counters["ms"] = listMs / runs;
  ReportRows(state, list.GetCount(), listMs / runs);
}
BENCHMARK(BM_SearchFirstKeystroke)->Unit(benchmark::kMillisecond)->Iterations(8)->Arg(10000)->Arg(50000)->Arg(200000);

// Sorting by title, ascending and descending in turn, against a stable sort
// of the same texts as ready keys; in the "C" collation and in a German one
// (skipped when that locale is not installed); the first sort after every
// row changed, and a sort with the rows' keys kept from the sort before; at
// each of the three list sizes.
void BM_SortByTitle(benchmark::State& state) {
  const std::string previous = std::setlocale(LC_COLLATE, nullptr);
  const char* collation = state.range(0) ? "de_DE.UTF-8" : "C";
  if (!std::setlocale(LC_COLLATE, collation)) {
    state.SkipWithError("collation locale not installed");
    return;
  }
  const bool cold = state.range(1) != 0;
  state.SetLabel(std::string(collation) + (cold ? " first sort" : " keys kept"));
  CQVAbstractList& list = Rows(static_cast<int>(state.range(2)));
  std::vector<std::wstring> keys;
  for (int i = 0; i < list.GetCount(); ++i) keys.push_back(ListSortKey(list.GetElement(i)->GetText(kColumnTitle)));
  double listMs = 0.0, floorMs = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    if (cold)
      for (int i = 0; i < list.GetCount(); ++i) list.GetElement(i)->InvalidateTextCache();
    auto start = ThreadClock::Now();
    list.SortByColumn(kColumnTitle, runs % 2 == 0);
    listMs += (ThreadClock::Now() - start);

    std::vector<const std::wstring*> order;
    for (const std::wstring& k : keys) order.push_back(&k);
    const int direction = runs % 2 == 0 ? 1 : -1;
    start = ThreadClock::Now();
    std::stable_sort(order.begin(), order.end(),
                     [&](const std::wstring* a, const std::wstring* b) { return a->compare(*b) * direction < 0; });
    floorMs += (ThreadClock::Now() - start);
    benchmark::DoNotOptimize(order.data());
    ++runs;
  }
  std::setlocale(LC_COLLATE, previous.c_str());
  state.counters["ms"] = listMs / runs;
  state.counters["floor_ms"] = floorMs / runs;
  state.counters["x_floor"] = listMs / floorMs;
  ReportRows(state, list.GetCount(), listMs / runs);
}
BENCHMARK(BM_SortByTitle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(16)
    ->ArgsProduct({{0, 1}, {1, 0}, {10000, 50000, 200000}});

}  // namespace
