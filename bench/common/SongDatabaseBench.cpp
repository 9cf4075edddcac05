// Loading and saving a song database of 100,000 songs, each measured next to
// its floor in the same run: loading against libxml2 building and freeing the
// tree of the same file (and against libxml2 only reading it through, with
// nothing kept), saving against writing the same bytes through the same
// durable temporary-file-and-rename path.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/string.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "common/QVAtomicFile.h"
#include "common/SongDatabase.h"
#include "common/XmlFile.h"

namespace {

constexpr int kSongs = 100000;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class BenchFolder {
 public:
  BenchFolder() {
    char pattern[] = "/tmp/hm-bench-XXXXXX";
    FPath = ::mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~BenchFolder() {
    std::error_code ignored;
    if (FPath != "/tmp") std::filesystem::remove_all(FPath, ignored);
  }
  std::string operator/(const char* name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

// A library as a DJ's might look: most songs analysed, some cues and loops.
void FillDatabase() {
  LoadSongDatabase(wxString::FromUTF8((Folder() / "none.zrx").c_str()));
  std::mt19937 random(42);
  for (int i = 0; i < kSongs; ++i) {
    TQVSongRecord r;
    r.FName = wxString::FromUTF8(
        (std::to_string(i % 997) + " Artist - Title of song " + std::to_string(i) +
         (i % 10 == 0 ? " (Bj\xC3\xB6rk & Friends Remix).mp3" : " (Extended Mix).mp3"))
            .c_str());
    r.FDurationMs = 60000 + static_cast<int>(random() % 540000);
    r.FPitchKey = static_cast<int>(random() % 25);
    r.FBpm = 70.0f + static_cast<float>(random() % 11000) / 100.0f;
    r.FPGain = static_cast<float>(random() % 2000) / 100.0f - 10.0f;
    r.FPGainSet = i % 20 != 0;
    r.FCurrentCue = static_cast<int>(random() % 10);
    for (int c = 0; c < static_cast<int>(random() % 6); ++c) r.FCues[c] = static_cast<int>(random() % 20000000);
    r.FCueIn = static_cast<int>(random() % 100000);
    r.FCueOut = static_cast<int>(random() % 20000000);
    for (int l = 0; l < static_cast<int>(random() % 3); ++l) {
      r.FLoopIn[l] = static_cast<int>(random() % 20000000);
      r.FLoopOut[l] = r.FLoopIn[l] + 88200;
    }
    StoreSongRecord(r);
  }
}

const std::string& DatabasePath() {
  static const std::string path = [] {
    const std::string p = Folder() / "db.zrx";
    FillDatabase();
    SaveSongDatabase(wxString::FromUTF8(p.c_str()));
    return p;
  }();
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// libxml2's own tree of the file, built and freed: what any reader of this
// format pays at the least.
double PlainParseSeconds(const std::string& path) {
  const auto start = Clock::now();
  const std::string bytes = ReadAll(path);
  xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  xmlFreeDoc(doc);
  return SecondsSince(start);
}

void IgnoreElement(void*, int, const char*, const char* const*, int) {}

double StreamThroughSeconds(const std::string& path) {
  const auto start = Clock::now();
  ReadXmlFileElements(path.c_str(), "songdatabase", IgnoreElement, nullptr);
  return SecondsSince(start);
}

// Mean milliseconds of the subject and each peer, and the subject's time as a
// multiple of each peer's, all summed over the same iterations.
void Report(benchmark::State& state, const std::string& subject, double seconds,
            std::initializer_list<std::pair<const char*, double>> peers) {
  const double n = static_cast<double>(state.iterations());
  state.counters[subject + "_ms"] = seconds / n * 1000;
  for (const auto& [peer, peerSeconds] : peers) {
    state.counters[std::string(peer) + "_ms"] = peerSeconds / n * 1000;
    state.counters[subject + "_per_" + peer] = seconds / peerSeconds;
  }
}

void BM_LoadSongDatabase(benchmark::State& state) {
  const std::string& path = DatabasePath();
  const wxString wxPath = wxString::FromUTF8(path.c_str());
  const wxString none = wxString::FromUTF8((Folder() / "none.zrx").c_str());
  double load = 0, parse = 0, stream = 0;
  for (auto _ : state) {
    parse += PlainParseSeconds(path);
    stream += StreamThroughSeconds(path);
    const auto start = Clock::now();
    const int ok = LoadSongDatabase(wxPath);
    const double seconds = SecondsSince(start);
    load += seconds;
    state.SetIterationTime(seconds);
    if (!ok || GetSongRecordCount() != kSongs) state.SkipWithError("load failed");
    LoadSongDatabase(none);  // frees the loaded one outside the measurement
  }
  Report(state, "load", load, {{"plain_parse", parse}, {"stream_only", stream}});
}
BENCHMARK(BM_LoadSongDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveSongDatabase(benchmark::State& state) {
  const std::string& path = DatabasePath();
  const std::string target = Folder() / "saved.zrx";
  const wxString wxTarget = wxString::FromUTF8(target.c_str());
  const std::string bytes = ReadAll(path);
  const std::string peerTarget = Folder() / "peer.zrx";
  double save = 0, write = 0, parse = 0;
  for (auto _ : state) {
    FillDatabase();
    auto start = Clock::now();
    WriteFileAtomically(peerTarget.c_str(), bytes.data(), bytes.size());
    write += SecondsSince(start);
    parse += PlainParseSeconds(path);
    start = Clock::now();
    const int ok = SaveSongDatabase(wxTarget);
    const double seconds = SecondsSince(start);
    save += seconds;
    state.SetIterationTime(seconds);
    if (!ok) state.SkipWithError("save failed");
  }
  Report(state, "save", save, {{"write_bytes", write}, {"plain_parse", parse}});
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_SaveSongDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
