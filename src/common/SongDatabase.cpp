#include "common/SongDatabase.h"

#include <wx/hashmap.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/CNumbers.h"
#include "common/DebugLog.h"
#include "common/FileNoticeTexts.h"
#include "common/QVAtomicFile.h"
#include "common/QVFileNotices.h"
#include "common/QVFileSystem.h"
#include "common/QVThread.h"
#include "common/XmlFile.h"

QVSRWLock SongDatabaseLock;

namespace {

// The toolkit's string hash reads the text in place (the standard one copies).
using SongMap = std::unordered_map<wxString, TQVSongRecord, wxStringHash, wxStringEqual>;

constexpr std::size_t kInitialBuckets = 100;
constexpr char kDatabaseRootName[] = "songdatabase";

// The one database; only touched under SongDatabaseLock.
std::unique_ptr<SongMap> g_songDatabase;

// The file the database holds exactly the records of: read whole and nothing
// stored, changed or removed since. Under SongDatabaseLock; every change
// forgets it, so the save at shutdown rewrites only a changed database.
struct UnchangedSource {
  std::string path;
  TQVFileStamp identity;
};
std::optional<UnchangedSource> g_unchangedSource;
// The file the database was read from, read whole, whatever changed since:
// only that file may become the backup. Under SongDatabaseLock.
std::optional<UnchangedSource> g_readWhole;

// Makes the backup a copy of the file the start read whole, on a worker at
// below-normal priority while the program runs, so that the save at
// shutdown rarely has a copy left to make. The copy checks that the file is
// still the one read (KeepBackupOfReadFile), so nothing else becomes the
// backup. Its owner (LoadSongDatabase, SaveSongDatabase) starts and ends it;
// the worker writes FKept, read after the join.
class BackupWorker {
 public:
  BackupWorker(std::string file, const TQVFileStamp& read) : FFile(std::move(file)), FRead(read) {}
  // Stops the copy (nothing kept, no temporary file left) and waits.
  ~BackupWorker() {
    FStop = true;
    FThread.Join();
  }
  BackupWorker(const BackupWorker&) = delete;
  BackupWorker& operator=(const BackupWorker&) = delete;

  bool Start() { return FThread.Start(&BackupWorker::Run, this, kBackupPriority) != 0; }
  // Waits for the copy to end. The backup's stamp when it then held a copy
  // of the file read.
  std::optional<TQVFileStamp> Finish() {
    FThread.Join();
    return FKept;
  }

 private:
  static constexpr int kBackupPriority = 2;  // below normal: the start and the decks come first

  static int Run(void* self) {
    auto* worker = static_cast<BackupWorker*>(self);
    const std::string backup = worker->FFile + ".bak";
    if (KeepBackupOfReadFile(worker->FFile.c_str(), worker->FRead, backup.c_str(),
                             [worker] { return !worker->FStop.load(); }))
      worker->FKept = FileStampOf(backup.c_str());
    return 0;
  }

  const std::string FFile;
  const TQVFileStamp FRead;
  std::atomic<bool> FStop{false};
  std::optional<TQVFileStamp> FKept;
  QVThread FThread;
};

// The current worker; taken out under g_backupLock, ended outside it.
std::mutex g_backupLock;
std::unique_ptr<BackupWorker> g_backupWorker;

std::unique_ptr<BackupWorker> TakeBackupWorker() {
  std::lock_guard<std::mutex> lock(g_backupLock);
  return std::move(g_backupWorker);
}

class DatabaseLock {
 public:
  DatabaseLock() { SongDatabaseLock.Lock(); }
  ~DatabaseLock() { SongDatabaseLock.Unlock(); }
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
};

std::string DatabaseUtf8(const wxString& text) {
  const wxScopedCharBuffer buffer = text.utf8_str();
  return std::string(buffer.data(), buffer.length());
}

// --- Reading -------------------------------------------------------------

// The attributes a song element may carry, one slot each.
enum Slot {
  kName,
  kBpm,
  kDurationMs,
  kDuration,
  kPGain,
  kPeak,
  kEqLow,
  kEqMid,
  kEqHigh,
  kCurrentCue,
  kCueFirst,  // cue1 .. cue10
  kCueIn = kCueFirst + kSongCueCount,
  kCueOut,
  kLoopInFirst,  // loop1_in .. loop5_in
  kLoopOutFirst = kLoopInFirst + kSongLoopCount,
  kPitchKey = kLoopOutFirst + kSongLoopCount,
  kSlotCount,
  kUnknown = -1
};

// "cue1".."cue10", "loop1_in".."loop5_out" and the fixed names, read without
// scanning a table: this runs for every attribute of every song.
int SlotOf(const char* n) {
  auto is = [n](const char* name) { return std::strcmp(n, name) == 0; };
  switch (n[0]) {
    case 'n': return is("name") ? kName : kUnknown;
    case 'b': return is("bpm") ? kBpm : kUnknown;
    case 'd': return is("duration_ms") ? kDurationMs : is("duration") ? kDuration : kUnknown;
    case 'p': return is("pgain") ? kPGain : is("pitch_key") ? kPitchKey : is("peak") ? kPeak : kUnknown;
    case 'e':
      return is("eql") ? kEqLow : is("eqm") ? kEqMid : is("eqh") ? kEqHigh : kUnknown;
    case 'c': {
      if (std::strncmp(n, "cue", 3) != 0) return is("currentcue") ? kCurrentCue : kUnknown;
      const char* rest = n + 3;
      if (std::strcmp(rest, "_in") == 0) return kCueIn;
      if (std::strcmp(rest, "_out") == 0) return kCueOut;
      if (std::strcmp(rest, "10") == 0) return kCueFirst + 9;
      if (rest[0] >= '1' && rest[0] <= '9' && rest[1] == '\0') return kCueFirst + (rest[0] - '1');
      return kUnknown;
    }
    case 'l': {
      if (std::strncmp(n, "loop", 4) != 0 || n[4] < '1' || n[4] > '0' + kSongLoopCount) return kUnknown;
      const int pair = n[4] - '1';
      if (std::strcmp(n + 5, "_in") == 0) return kLoopInFirst + pair;
      if (std::strcmp(n + 5, "_out") == 0) return kLoopOutFirst + pair;
      return kUnknown;
    }
    default: return kUnknown;
  }
}

// One song element into map; elements other than the root's "song" children
// and songs without a name are skipped. A later song of a name replaces an
// earlier one.
void ReadSong(void* user, int depth, const char* element, const char* const* attributes, int count) {
  if (depth != 1 || std::strcmp(element, "song") != 0) return;
  const char* value[kSlotCount] = {};
  for (int i = 0; i < count; ++i) {
    const int slot = SlotOf(attributes[2 * i]);
    if (slot != kUnknown) value[slot] = attributes[2 * i + 1];
  }
  if (!value[kName]) return;
  // Absent numbers: integers -1 and floats 0, as the attribute readers give.
  auto integer = [&value](int slot) { return value[slot] ? ParseCInt(value[slot]) : -1; };
  auto real = [&value](int slot) { return value[slot] ? static_cast<float>(ParseCDouble(value[slot])) : 0.0f; };
  auto notNegative = [](int v) { return v < 0 ? 0 : v; };

  // Filled in place: a toolkit string is copied, never moved, so every copy
  // of a record costs an allocation.
  wxString name = wxString::FromUTF8(value[kName]);
  TQVSongRecord& record = (*static_cast<SongMap*>(user))[name];
  record = TQVSongRecord();
  record.FPGainSet = value[kPGain] ? 1 : 0;
  record.FPGain = real(kPGain);
  // A peak that is no number, or below nothing, is not a measurement.
  const float peak = real(kPeak);
  record.FPeak = peak > 0.0f && std::isfinite(peak) ? peak : 0.0f;
  record.FBpm = real(kBpm);
  record.FEqLow = real(kEqLow);
  record.FEqMid = real(kEqMid);
  record.FEqHigh = real(kEqHigh);
  record.FDurationMs = integer(kDurationMs);
  if (record.FDurationMs < 1) {
    // Older files give whole seconds.
    const long long seconds = integer(kDuration);
    record.FDurationMs = seconds > 0 ? static_cast<int>(std::min<long long>(seconds * 1000, INT_MAX))
                                     : static_cast<int>(seconds);
  }
  const int currentCue = integer(kCurrentCue);
  record.FCurrentCue = currentCue >= 1 && currentCue <= 20 ? currentCue - 1 : 0;
  for (int i = 0; i < kSongCueCount; ++i) record.FCues[i] = notNegative(integer(kCueFirst + i));
  record.FCueIn = notNegative(integer(kCueIn));
  record.FCueOut = integer(kCueOut);
  for (int i = 0; i < kSongLoopCount; ++i) {
    record.FLoopIn[i] = integer(kLoopInFirst + i);
    record.FLoopOut[i] = integer(kLoopOutFirst + i);
  }
  record.FPitchKey = integer(kPitchKey);
  record.FName.swap(name);
}

// --- Writing -------------------------------------------------------------

constexpr char kLineEnd[] = "\r\n";

void AppendInt(std::string& line, const char* name, int v) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  line += name;
  line += "=\"";
  line.append(digits, end);
  line += "\" ";
}

// Fixed notation with four decimals, whatever the locale: 128 is 128.0000.
void AppendFloat(std::string& line, const char* name, float v) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 4);
  line += name;
  line += "=\"";
  if (result.ec == std::errc()) line.append(digits, result.ptr);
  else line += "0.0000";  // beyond 64 digits: not a value any field can mean
  line += "\" ";
}

// One song line. Unset cue points and loops are left out; a loop starting at
// the very first frame is a real loop and is written.
void AppendSong(std::string& line, std::vector<char>& escaped, const wxString& name,
                const TQVSongRecord& r) {
  static const char* const kCueNames[kSongCueCount] = {"cue1", "cue2", "cue3", "cue4", "cue5",
                                                        "cue6", "cue7", "cue8", "cue9", "cue10"};
  static const char* const kLoopNames[kSongLoopCount][2] = {
      {"loop1_in", "loop1_out"}, {"loop2_in", "loop2_out"}, {"loop3_in", "loop3_out"},
      {"loop4_in", "loop4_out"}, {"loop5_in", "loop5_out"}};

  const wxScopedCharBuffer utf8 = name.utf8_str();
  escaped.resize(utf8.length() * 6 + 1);
  EscapeXmlText(utf8.data(), escaped.data(), static_cast<int>(escaped.size()));
  line += "<song name=\"";
  line += escaped.data();
  line += "\" ";
  AppendFloat(line, "bpm", r.FBpm);
  AppendInt(line, "duration_ms", r.FDurationMs);
  if (r.FPGainSet) AppendFloat(line, "pgain", r.FPGain);
  if (r.FPeak > 0.0f) AppendFloat(line, "peak", r.FPeak);
  AppendFloat(line, "eql", r.FEqLow);
  AppendFloat(line, "eqm", r.FEqMid);
  AppendFloat(line, "eqh", r.FEqHigh);
  AppendInt(line, "currentcue", r.FCurrentCue + 1);
  for (int i = 0; i < kSongCueCount; ++i)
    if (r.FCues[i] > 0) AppendInt(line, kCueNames[i], r.FCues[i]);
  AppendInt(line, "cue_in", r.FCueIn);
  AppendInt(line, "cue_out", r.FCueOut);
  for (int i = 0; i < kSongLoopCount; ++i) {
    if (r.FLoopIn[i] < 0) continue;
    AppendInt(line, kLoopNames[i][0], r.FLoopIn[i]);
    AppendInt(line, kLoopNames[i][1], r.FLoopOut[i]);
  }
  AppendInt(line, "pitch_key", r.FPitchKey);
  line += "/>";
  line += kLineEnd;
}

}  // namespace

void InitSongRecord(TQVSongRecord& record) { record = TQVSongRecord(); }

void CopySongRecord(TQVSongRecord& target, const TQVSongRecord& source) { target = source; }

int GetSongRecord(const wxString& name, TQVSongRecord& out) {
  DatabaseLock lock;
  if (!g_songDatabase) return 0;
  const auto found = g_songDatabase->find(name);
  if (found == g_songDatabase->end()) return 0;
  out = found->second;
  return 1;
}

int StoreSongRecord(const TQVSongRecord& record) {
  DatabaseLock lock;
  if (!g_songDatabase) return 0;
  g_unchangedSource.reset();
  g_songDatabase->insert_or_assign(record.FName, record);
  return 1;
}

int UpdateSongRecord(const wxString& name, SongRecordUpdate update, void* user) {
  DatabaseLock lock;
  if (!g_songDatabase || !update) return 0;
  g_unchangedSource.reset();
  auto [entry, created] = g_songDatabase->try_emplace(name);
  TQVSongRecord& record = entry->second;
  if (created) record.FName = name;
  update(record, user);
  record.FName = name;  // the key stays the key
  return 1;
}

TQVSongRecord* SongDatabaseInsert(const TQVSongRecord& record) {
  if (!g_songDatabase) return nullptr;
  // The caller may change what it gets.
  g_unchangedSource.reset();
  return &g_songDatabase->try_emplace(record.FName, record).first->second;
}

int RemoveSongRecord(const wxString& name) {
  DatabaseLock lock;
  if (!g_songDatabase || g_songDatabase->erase(name) == 0) return 0;
  g_unchangedSource.reset();
  return 1;
}

int ClearSongDatabase() {
  SongMap old;
  DatabaseLock lock;
  if (!g_songDatabase) return 0;
  g_songDatabase->swap(old);
  g_unchangedSource.reset();
  return 1;
}

int GetSongRecordCount() {
  DatabaseLock lock;
  return g_songDatabase ? static_cast<int>(g_songDatabase->size()) : 0;
}

namespace {

// The songs of file, or null when it cannot be read (what was read before
// the fault is dropped with the file's other songs).
std::unique_ptr<SongMap> ReadSongFile(const std::string& file) {
  auto songs = std::make_unique<SongMap>(kInitialBuckets);
  if (!ReadXmlFileElements(file.c_str(), kDatabaseRootName, ReadSong, songs.get())) return nullptr;
  return songs;
}

}  // namespace

int LoadSongDatabase(const wxString& path) {
  // An earlier load's copy stops first: this load decides anew what may
  // become the backup, and the copy must not read a file set aside below.
  TakeBackupWorker().reset();
  const std::string file = DatabaseUtf8(path);
  const std::string backup = file + ".bak";
  std::unique_ptr<SongMap> fresh;
  std::optional<UnchangedSource> source;
  // A folder (or anything else) where the backup belongs would fail every
  // backup the saves make: it goes out of the way like a damaged file.
  if (QVFileSystem::FileExists(backup.c_str()) && !QVFileSystem::IsRegularFile(backup.c_str()))
    QVFileSystem::SetAsideBadFile(backup.c_str());
  if (QVFileSystem::FileExists(file.c_str())) {
    const std::optional<TQVFileStamp> before = FileStampOf(file.c_str());
    // Not a regular file (a folder, say): nothing to read, set aside below.
    if (before) fresh = ReadSongFile(file);
    // Kept for the user; no later save may overwrite it.
    if (!fresh) QVFileSystem::SetAsideBadFile(file.c_str());
    // Only a file that stayed put while it was read is known to hold
    // exactly these records.
    if (fresh && before && FileStampOf(file.c_str()) == before) source = UnchangedSource{file, *before};
  }
  if (!fresh && QVFileSystem::FileExists(backup.c_str())) {
    // The backup stands in, so the library keeps what it knew; the next
    // save writes the file anew and leaves the backup as it is.
    fresh = ReadSongFile(backup);
    if (fresh) {
      DebugLog("warning: song database restored from '%s' (%d songs)", backup.c_str(),
               static_cast<int>(fresh->size()));
      NoteFileProblem(FormatFileNotice(TQVFileNoticeText::kDatabaseRestored,
                                       {wxString::FromUTF8(backup.c_str()), wxString::Format("%zu", fresh->size())}));
    } else {
      // A damaged backup is moved aside too, so no save replaces it.
      QVFileSystem::SetAsideBadFile(backup.c_str());
    }
  }
  const int result = fresh ? 1 : 0;
  if (!fresh) fresh = std::make_unique<SongMap>(kInitialBuckets);
  {
    DatabaseLock lock;
    g_songDatabase.swap(fresh);
    g_unchangedSource = source;
    g_readWhole = source;
  }
  if (source) {
    auto worker = std::make_unique<BackupWorker>(file, source->identity);
    if (worker->Start()) {
      std::lock_guard<std::mutex> lock(g_backupLock);
      g_backupWorker = std::move(worker);
    }
  }
  return result;  // the old database goes with fresh, outside the lock
}

namespace {

// Writes database to path; 1 when the new file took the old one's place.
// With keepBackup the file it replaces is kept as the backup first.
int WriteSongDatabase(const SongMap& database, const std::string& file, bool keepBackup) {
  QVAtomicFile out;
  if (!OpenXmlWriterA(out, file.c_str(), 1)) return 0;
  out << "<" << kDatabaseRootName << " version=\"100\">" << kLineEnd;
  std::string line;
  std::vector<char> escaped;
  for (const auto& [name, record] : database) {
    line.clear();
    AppendSong(line, escaped, name, record);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  out << "</" << kDatabaseRootName << ">" << kLineEnd;
  if (keepBackup) out.KeepPreviousAs((file + ".bak").c_str());
  return out.Commit();
}

}  // namespace

int SaveSongDatabase(const wxString& path) {
  // Taken out first, so the writing holds no lock.
  std::unique_ptr<SongMap> database;
  std::optional<UnchangedSource> source;
  std::optional<UnchangedSource> readWhole;
  {
    DatabaseLock lock;
    database.swap(g_songDatabase);
    source.swap(g_unchangedSource);
    readWhole.swap(g_readWhole);
  }
  if (!database) {
    DebugLog("error: no song database to save");
    return 0;
  }
  const std::string file = DatabaseUtf8(path);
  const std::string backup = file + ".bak";
  // The start's copy ends before the file is looked at or replaced; it has
  // mostly ended long before.
  std::optional<TQVFileStamp> copied;
  if (std::unique_ptr<BackupWorker> worker = TakeBackupWorker()) copied = worker->Finish();
  // Only the file read whole at the start, still as it was then, is a good
  // database to keep: one damaged or replaced meanwhile never takes the
  // backup's place, nor does whatever a failed load left.
  const bool fileReadWhole = readWhole && readWhole->path == file && FileStampOf(file.c_str()) == readWhole->identity;
  // The backup is already the copy of that file the start's worker made,
  // untouched since.
  const bool backupDone = fileReadWhole && copied && FileStampOf(backup.c_str()) == copied;
  // The file still holds exactly these records: it stays, and the backup
  // becomes a copy of it.
  if (fileReadWhole && source) {
    if (!backupDone) KeepBackupOf(file.c_str(), backup.c_str());
    return 1;  // freed on return
  }
  if (WriteSongDatabase(*database, file, fileReadWhole && !backupDone)) return 1;  // freed on return
  // Not written: the records go back, so a session's analysis and cues are
  // not lost and the caller can try again. A database loaded meanwhile keeps
  // its own records; ours fill in the names it lacks.
  {
    DatabaseLock lock;
    if (!g_songDatabase) {
      g_songDatabase.swap(database);
      g_unchangedSource.swap(source);
      g_readWhole.swap(readWhole);
    } else {
      for (auto& [name, record] : *database)
        if (g_songDatabase->try_emplace(name, record).second) g_unchangedSource.reset();
    }
  }
  return 0;
}

int SaveSongDatabaseOrAsk(const wxString& path, SongDatabaseRetryAsk askRetry, void* user) {
  for (;;) {
    if (SaveSongDatabase(path)) return 1;
    if (!askRetry || !askRetry(path, user)) return 0;
  }
}
