// Import of a generated music library of 50,000 tracks (about 1 KB of
// property list each, every location an existing file): the whole library
// appended to a track list. Its peer, measured in the same run, is building
// the document tree of the same file once (what a tree reader pays before it
// reads a single track). Figures per run: seconds ("s", wall time) and the
// peak of live heap bytes above the start ("peak_MB", C++ and libxml2
// allocations counted), with the ratios to the peer ("x_time", "x_memory").
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "library/CQVAbstractList.h"
#include "library/ITunesLibrary.h"
#include "support/PlistLibraryWriter.h"

namespace {

constexpr int kTracks = 50000;

// Live heap bytes and their highest value so far. Both are initialised at compile time, so
// allocations made by other static initialisers are already counted correctly.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

// Adds (sign 1) or subtracts (sign -1) a block's usable size, asked from malloc so that no size
// has to be stored with the block. It must not allocate through operator new, which would call
// back into it. Null counts as nothing, which covers failed allocations and deletes of null.
void Count(void* p, int sign) {
  if (!p) return;
  // fetch_add returns the total before the change, so the change is added once more: with 1,000
  // live bytes and a block of 24, it returns 1,000 and now is 1,024.
  const long long now = g_live.fetch_add(sign * static_cast<long long>(malloc_usable_size(p))) +
                        sign * static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  // A failed exchange reloads peak with the stored value, so the loop ends once this thread's
  // total is stored or another thread has stored one at least as high.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

__attribute__((noinline)) void* CountedMalloc(size_t n) {
  void* p = std::malloc(n);
  Count(p, 1);
  return p;
}
__attribute__((noinline)) void CountedFree(void* p) {
  // Counted before the release, because the size can only be read while the block is still
  // allocated.
  Count(p, -1);
  std::free(p);
}
void* CountedRealloc(void* p, size_t n) {
  // The old size comes off first, since realloc may release p. If it fails, p is still allocated
  // and its size is added back below. Growing a block from 24 to 40 usable bytes thus changes the
  // total by 16.
  Count(p, -1);
  void* q = std::realloc(p, n);
  Count(q ? q : p, 1);
  return q;
}
char* CountedStrdup(const char* s) {
  const size_t n = std::strlen(s) + 1;
  // Taken from CountedMalloc so that the matching CountedFree subtracts what was added here.
  auto* p = static_cast<char*>(CountedMalloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}

// libxml2 allocates through these from the start.
const bool g_xmlCounted = [] { return xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup) == 0; }();

// The generated library, written once per program and removed at exit.
struct Library {
  std::filesystem::path folder;
  std::string file;
  Library() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/hm-bench-library-XXXXXX";
    folder = ::mkdtemp(pattern);
    hmtest::PlistLibraryWriter writer;
    const std::string extra =
        "\t\t\t<key>Artist</key><string>Artist Name</string>\n"
        "\t\t\t<key>Album Artist</key><string>Artist Name</string>\n"
        "\t\t\t<key>Album</key><string>An Album Title</string>\n"
        "\t\t\t<key>Genre</key><string>Electronic</string>\n"
        "\t\t\t<key>Kind</key><string>MPEG audio file</string>\n"
        "\t\t\t<key>Size</key><integer>8123456</integer>\n"
        "\t\t\t<key>Total Time</key><integer>245123</integer>\n"
        "\t\t\t<key>Track Number</key><integer>7</integer>\n"
        "\t\t\t<key>Year</key><integer>2004</integer>\n"
        "\t\t\t<key>BPM</key><integer>126</integer>\n"
        "\t\t\t<key>Date Modified</key><date>2012-03-04T05:06:07Z</date>\n"
        "\t\t\t<key>Date Added</key><date>2012-03-04T05:06:07Z</date>\n"
        "\t\t\t<key>Bit Rate</key><integer>256</integer>\n"
        "\t\t\t<key>Sample Rate</key><integer>44100</integer>\n"
        "\t\t\t<key>Comments</key><string>Some comment text</string>\n"
        "\t\t\t<key>Play Count</key><integer>3</integer>\n"
        "\t\t\t<key>Persistent ID</key><string>0123456789ABCDEF</string>\n"
        "\t\t\t<key>Track Type</key><string>File</string>\n";
    for (int i = 1; i <= kTracks; ++i) {
      // Spreads the files over folders by thousands: tracks 1 to 999 go to d0, 1000 to 1999 to d1,
      // and 50000 alone to d50.
      const std::filesystem::path dir = folder / ("d" + std::to_string(i / 1000));
      std::filesystem::create_directories(dir);
      const std::string name = "Track " + std::to_string(i) + " (Extended Mix).mp3";
      // One zero byte is enough to make the location an existing file; the temporary stream closes
      // it at the end of the statement.
      std::ofstream(dir / name).put('\0');
      // The same path as dir / name with the spaces escaped by hand, so a change to name must be
      // repeated here. Track 7 ends in "/d0/Track%207%20(Extended%20Mix).mp3".
      std::string url = "file://localhost" + dir.string() + "/Track%20" + std::to_string(i) + "%20(Extended%20Mix).mp3";
      writer.Track(i, "Title of track " + std::to_string(i), url, extra);
    }
    std::vector<int> items;
    // Takes tracks 1, 11, 21 and so on up to 49991, 5,000 in all.
    for (int i = 1; i <= kTracks; i += 10) items.push_back(i);
    writer.Playlist("Every tenth", 100, items);
    file = (folder / "library.xml").string();
    std::ofstream(file) << writer.Text();
  }
  ~Library() { std::filesystem::remove_all(folder); }
};

// Generates the library on the first call. The benchmarks call it before Measure, which keeps the
// generation out of the figures.
Library& TheLibrary() {
  static Library library;
  return library;
}

// Written by BM_TreeOfTheFile and read by Import. They stay 0 when that benchmark has not run, and
// Import then leaves out the ratios.
double g_peerSeconds = 0;
double g_peerMegabytes = 0;

template <class Body>
void Measure(benchmark::State& state, Body&& body, double& seconds, double& megabytes) {
  // The results may be globals that outlive a run, so they are cleared here; otherwise a repeated
  // run would add to the earlier means.
  seconds = 0;
  megabytes = 0;
  for (auto _ : state) {
    // Lowers the peak to the present level, so that neither the set-up nor an earlier iteration
    // shows. From a start of 40 MB, a peak of 100 MB is reported as 60.
    g_peak.store(g_live.load());
    const long long start = g_live.load();
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const auto t1 = std::chrono::steady_clock::now();
    // Hands over the time of the body alone, which the library uses because the benchmarks are
    // registered with UseManualTime.
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    seconds += std::chrono::duration<double>(t1 - t0).count();
    megabytes += static_cast<double>(g_peak.load() - start) / (1024.0 * 1024.0);
  }
  seconds /= static_cast<double>(state.iterations());
  megabytes /= static_cast<double>(state.iterations());
  state.counters["s"] = seconds;
  state.counters["peak_MB"] = megabytes;
}

void BM_TreeOfTheFile(benchmark::State& state) {
  const std::string& file = TheLibrary().file;
  Measure(
      state,
      [&] {
        xmlDoc* doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                                             XML_PARSE_HUGE);
        benchmark::DoNotOptimize(doc);
        // Freed inside the timed body, so the peer's time includes taking the tree down, and the
        // next iteration does not start with this tree still live.
        if (doc) xmlFreeDoc(doc);
      },
      g_peerSeconds, g_peerMegabytes);
}

void Import(benchmark::State& state, int playlistOnly) {
  // The path and the playlist scan are set up once, outside the measured body, so their cost is in
  // neither the time nor the peak.
  SetITunesLibraryPath(wxString::FromUTF8(TheLibrary().file));
  ClearITunesPlaylists();
  iTunesScanLists();
  int rows = 0;
  double seconds = 0;
  double megabytes = 0;
  Measure(
      state,
      [&] {
        // Built and destroyed within the body: each iteration fills an empty list, and the time
        // includes releasing its rows.
        CQVAbstractList list;
        if (playlistOnly)
          LoadITunesPlaylist(0, &list);
        else
          parseITunesXML(&list, nullptr, 0);
        rows = list.GetCount();
      },
      seconds, megabytes);
  // Rows of the last iteration, to be held against what was generated: 50,000 tracks in the
  // library, 5,000 in the playlist.
  state.counters["rows"] = rows;
  if (g_peerSeconds > 0) state.counters["x_time"] = seconds / g_peerSeconds;
  if (g_peerMegabytes > 0) state.counters["x_memory"] = megabytes / g_peerMegabytes;
}

void BM_ImportWholeLibrary(benchmark::State& state) { Import(state, 0); }
void BM_ImportPlaylistOfEveryTenthTrack(benchmark::State& state) { Import(state, 1); }

}  // namespace

// Registered first because the two imports divide by the figures it leaves behind.
BENCHMARK(BM_TreeOfTheFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWholeLibrary)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPlaylistOfEveryTenthTrack)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Operator new and delete counted like libxml2's allocations.
void* operator new(size_t n) {
  // A request for zero bytes becomes one, since malloc(0) may return null, which would be taken
  // for a failure and throw.
  void* p = CountedMalloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
// The size passed in is ignored: Count asks malloc again, which gives the same number that was
// added at allocation.
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
