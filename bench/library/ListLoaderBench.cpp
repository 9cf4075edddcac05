// The list loader and the list files at scale. Each figure sits next to a
// peer measured alternately in the same run (counters "s", "floor_s" and
// "x_floor", processor time of the benchmark thread):
// - adding a folder of 5,000 tagged MP3s (the loader's scan, run on this
//   thread, then the collection) against opening the same files with TagLib
//   and reading their title;
// - saving and loading a 50,000-row list file against a plain libxml2 parse
//   of the same file without a tree (the reader streams), every element
//   handed to a handler that does nothing. Counters "save_s" (a save that
//   writes the file) and "unchanged_save_s" (a second save, which finds the
//   file already holding the same bytes and leaves it);
// - adding, with its sub-folders, a folder that reaches the same 5,000 MP3s
//   through links and holds links back to itself, to its parent and to an
//   absolute ancestor, against adding the 5,000 MP3s' folder alone. Counters
//   "rows" (each song once), "x_floor" and "rss_mb" (resident memory the add
//   left in use, the list's rows included).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <wx/string.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <unistd.h>
#include <string>

#include "common/SongDatabase.h"
#include "library/CQVAbstractList.h"

namespace {

constexpr int kFiles = 5000;
constexpr int kRows = 50000;

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const std::filesystem::path& WorkFolder() {
  // Never destroyed: the clean-up at exit still needs it.
  static const auto* folder = [] {
    auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("hm_bench_loader_" + std::to_string(static_cast<long>(::getpid()))));
    std::filesystem::create_directories(*p / "music");
    return p;
  }();
  return *folder;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// 5,000 MP3s: two silent MPEG-1 layer III frames each, with an ID3v2 tag
// (title, artist, genre, key).
const std::filesystem::path& MusicFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path music = WorkFolder() / "music";
    std::string frame("\xFF\xFB\x90\x64", 4);
    frame.resize(417, '\0');
    const std::filesystem::path first = music / "00000.mp3";
    WriteBytes(first, frame + frame);
    {
      TagLib::MPEG::File file(first.c_str());
      TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
      tag->setTitle("A Title Of Some Length");
      tag->setArtist("An Artist");
      tag->setGenre("Dance");
      auto* key = new TagLib::ID3v2::TextIdentificationFrame("TKEY", TagLib::String::UTF8);
      key->setText("8A");
      tag->addFrame(key);
      file.save(TagLib::MPEG::File::ID3v2);
    }
    for (int i = 1; i < kFiles; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%05d.mp3", i);
      std::filesystem::copy_file(first, music / name, std::filesystem::copy_options::overwrite_existing);
    }
    return music;
  }();
  return folder;
}

void Report(benchmark::State& state, double seconds, double floorSeconds, int rounds) {
  state.counters["s"] = seconds / rounds;
  state.counters["floor_s"] = floorSeconds / rounds;
  state.counters["x_floor"] = floorSeconds > 0 ? seconds / floorSeconds : 0.0;
}

void BM_AddFolder(benchmark::State& state) {
  const std::string folder = MusicFolder().string();
  LoadSongDatabase(wxString::FromUTF8((WorkFolder() / "no-db.zrx").string()));  // an empty database
  double seconds = 0, floorSeconds = 0;
  int rounds = 0;
  for (auto _ : state) {
    ClearSongDatabase();  // each round writes the tags' keys back
    malloc_trim(0);
    CQVAbstractList list;
    double t = ThreadSeconds();
    list.ScanFolder(wxString::FromUTF8(folder), 0, 1);
    list.CollectLoaderResults();
    seconds += ThreadSeconds() - t;
    if (list.GetCount() != kFiles) state.SkipWithError("not every file arrived");

    t = ThreadSeconds();
    std::size_t titles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      TagLib::MPEG::File file(entry.path().c_str(), true, TagLib::AudioProperties::Average);
      titles += file.tag()->title().size();
    }
    benchmark::DoNotOptimize(titles);
    floorSeconds += ThreadSeconds() - t;
    ++rounds;
  }
  Report(state, seconds, floorSeconds, rounds);
}
BENCHMARK(BM_AddFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// WorkFolder()/loop: "songs" and "again" lead to the MP3s' folder, "self" to
// loop itself, "up" to its parent and "deeper/top" to loop by its absolute
// path.
const std::filesystem::path& LoopingFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path loop = WorkFolder() / "loop";
    std::filesystem::create_directories(loop / "deeper");
    std::filesystem::create_directory_symlink(MusicFolder(), loop / "songs");
    std::filesystem::create_directory_symlink(MusicFolder(), loop / "again");
    std::filesystem::create_directory_symlink(".", loop / "self");
    std::filesystem::create_directory_symlink("..", loop / "up");
    std::filesystem::create_directory_symlink(loop, loop / "deeper" / "top");
    return loop;
  }();
  return folder;
}

void BM_AddLoopingFolder(benchmark::State& state) {
  const std::string loop = LoopingFolder().string();
  const std::string music = MusicFolder().string();
  LoadSongDatabase(wxString::FromUTF8((WorkFolder() / "no-db.zrx").string()));
  double seconds = 0, floorSeconds = 0, residentMb = 0;
  int rounds = 0, rows = 0;
  for (auto _ : state) {
    ClearSongDatabase();
    malloc_trim(0);
    const long before = ResidentKilobytes();
    {
      CQVAbstractList list;
      double t = ThreadSeconds();
      list.ScanFolder(wxString::FromUTF8(loop), 1, 1);
      list.CollectLoaderResults();
      seconds += ThreadSeconds() - t;
      rows = list.GetCount();
      residentMb += static_cast<double>(ResidentKilobytes() - before) / 1024.0;
    }
    if (rows != kFiles) state.SkipWithError("not each song once");

    ClearSongDatabase();
    malloc_trim(0);
    CQVAbstractList flat;
    const double t = ThreadSeconds();
    flat.ScanFolder(wxString::FromUTF8(music), 0, 1);
    flat.CollectLoaderResults();
    floorSeconds += ThreadSeconds() - t;
    ++rounds;
  }
  Report(state, seconds, floorSeconds, rounds);
  state.counters["rows"] = rows;
  state.counters["rss_mb"] = residentMb / rounds;
}
BENCHMARK(BM_AddLoopingFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

CQVAbstractList& BigList() {
  static CQVAbstractList* list = [] {
    auto* l = new CQVAbstractList;
    std::mt19937 random(11);
    for (int i = 0; i < kRows; ++i) {
      auto* e = new TQVListElement;
      e->SetText(kColumnTitle, wxString::Format("Title %d & \"more\" of it", static_cast<int>(random() % 100000)));
      e->SetText(kColumnArtist, wxString::Format("Artist %d", static_cast<int>(random() % 5000)));
      e->SetText(kColumnAlbum, wxString::FromUTF8("Album \xC3\xA9t\xC3\xA9"));
      e->SetText(kColumnGenre, "Dance");
      e->SetBPMText(80.0f + static_cast<float>(random() % 900) / 10.0f);
      e->SetKeyText(1 + static_cast<int>(random() % 24));
      e->FLengthMs = 180000 + static_cast<int>(random() % 120000);
      e->SetTimeText(e->FLengthMs);
      e->SetText(kColumnYear, wxString::Format("%d", 1960 + static_cast<int>(random() % 60)));
      e->SetText(kColumnFileName, wxString::Format("/music/library/%06d.mp3", i));
      l->AppendBuiltElement(e, "");
    }
    return l;
  }();
  return *list;
}

void BM_SaveAndLoadList(benchmark::State& state) {
  CQVAbstractList& list = BigList();
  const std::string path = (WorkFolder() / "big.zrl").string();
  const wxString wxPath = wxString::FromUTF8(path);
  double saveSeconds = 0, unchangedSeconds = 0, loadSeconds = 0, floorSeconds = 0;
  int rounds = 0;
  for (auto _ : state) {
    // A save that writes the file, then one that finds it unchanged.
    std::filesystem::remove(path);
    double t = ThreadSeconds();
    if (!list.SaveListContents(wxPath, 1)) state.SkipWithError("save failed");
    saveSeconds += ThreadSeconds() - t;
    t = ThreadSeconds();
    if (!list.SaveListContents(wxPath, 1)) state.SkipWithError("save failed");
    unchangedSeconds += ThreadSeconds() - t;

    // The heap is handed back between the parts, so that neither side runs
    // on what the other left behind (glibc's allocation time depends a lot
    // on that).
    malloc_trim(0);
    auto back = std::make_unique<CQVAbstractList>();
    t = ThreadSeconds();
    back->LoadListContents(wxPath, 1);
    loadSeconds += ThreadSeconds() - t;
    if (back->GetCount() != kRows) state.SkipWithError("load lost rows");
    back.reset();
    malloc_trim(0);

    t = ThreadSeconds();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                                int, const xmlChar**) {};
    if (xmlSAXUserParseMemory(&handler, nullptr, bytes.data(), static_cast<int>(bytes.size())) != 0)
      state.SkipWithError("the plain parse failed");
    floorSeconds += ThreadSeconds() - t;
    ++rounds;
  }
  Report(state, loadSeconds, floorSeconds, rounds);
  state.counters["save_s"] = saveSeconds / rounds;
  state.counters["unchanged_save_s"] = unchangedSeconds / rounds;
  state.counters["save_x_floor"] = floorSeconds > 0 ? saveSeconds / floorSeconds : 0.0;
}
BENCHMARK(BM_SaveAndLoadList)->Unit(benchmark::kMillisecond)->Iterations(5);

// Removes the generated files once the run ends.
struct Cleanup {
  ~Cleanup() {
    if (std::getenv("HM_KEEP")) return;
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder(), ignored);
  }
} g_cleanup;

}  // namespace
