#pragma once
// The song database: for every audio or video file met, what was learned about
// it and what the DJ set on it, one record per file name (the name with its
// extension, without the folder, so files of one name in different folders
// share a record; names compare exactly, letter case included). It lives in
// memory between LoadSongDatabase and SaveSongDatabase and is kept in
// "db.zrx". Every operation takes SongDatabaseLock for its whole run, so any
// thread may call them; readers get copies, never pointers into the map.
// Positions are frames at 44,100 Hz.
//
// The record holds a toolkit string by value, so this header needs the
// toolkit's string header.
#include <wx/string.h>

#include <memory>
#include <type_traits>

#include "common/QVSRWLock.h"

constexpr int kSongCueCount = 10;
constexpr int kSongLoopCount = 5;

// One song. A plain value: copying copies every field.
struct TQVSongRecord {
  wxString FName;           // the key: file name and extension, no folder
  int FDurationMs = 0;      // -1 when read from a file without any duration
  int FPitchKey = 0;        // key index 0..24; -1 when read without one
  float FBpm = 0.0f;
  float FPGain = 0.0f;      // the analysed gain; meaningful only with FPGainSet
  int FPGainSet = 0;
  float FPeak = 0.0f;       // the analysed sample peak, 1.0 = full scale; 0 = not measured
  float FEqLow = 0.0f;
  float FEqMid = 0.0f;
  float FEqHigh = 0.0f;
  int FCurrentCue = 0;      // index of the selected cue point, 0..19
  int FCues[kSongCueCount] = {};  // 0 = unset
  int FCueIn = 0;
  int FCueOut = 0;
  int FLoopIn[kSongLoopCount] = {-1, -1, -1, -1, -1};   // -1 = unset
  int FLoopOut[kSongLoopCount] = {-1, -1, -1, -1, -1};
};

// Guards the database. Only SongDatabaseInsert expects the caller to hold it;
// every other operation takes it itself (the lock is not recursive).
extern QVSRWLock SongDatabaseLock;

// Empty name, every number 0 (cue in and out included), every loop value -1.
void InitSongRecord(TQVSongRecord& record);
void CopySongRecord(TQVSongRecord& target, const TQVSongRecord& source);

// 1 and a copy of the record stored under name; 0 when there is none or no
// database (out untouched).
int GetSongRecord(const wxString& name, TQVSongRecord& out);
// Stores a copy under the record's own name, replacing the whole record of
// that name. 1, or 0 without a database.
int StoreSongRecord(const TQVSongRecord& record);
// Changes only what update changes: runs update on the record stored under
// name, created first (InitSongRecord, then the name) when there is none, all
// under the lock, so writers that own different fields never undo each other.
// update must not call the database and cannot rename the record. 1, or 0
// without a database (update not run).
using SongRecordUpdate = void (*)(TQVSongRecord& record, void* user);
int UpdateSongRecord(const wxString& name, SongRecordUpdate update, void* user);
// The same with any callable taking TQVSongRecord&.
template <class Update>
int UpdateSongRecord(const wxString& name, Update&& update) {
  using Callable = std::remove_reference_t<Update>;
  return UpdateSongRecord(
      name, [](TQVSongRecord& record, void* user) { (*static_cast<Callable*>(user))(record); },
      const_cast<void*>(static_cast<const void*>(std::addressof(update))));
}
// The caller holds SongDatabaseLock across the call and its use of the
// result. The record stored under record's name, a copy of record inserted
// first when there is none; null without a database.
TQVSongRecord* SongDatabaseInsert(const TQVSongRecord& record);
// 1 when a record of that name was removed, else 0.
int RemoveSongRecord(const wxString& name);
// Removes every record and keeps the database. 1, or 0 without a database.
int ClearSongDatabase();
// 0 without a database.
int GetSongRecordCount();

// Replaces the current database with the records of the file at path. A
// file that exists but cannot be read is set aside (see
// QVFileSystem::SetAsideBadFile), so no later save overwrites it. When the
// file is missing or unreadable, the backup path + ".bak" that the saves keep
// is read in its place (logged and noted for the user, QVFileNotices); an
// unreadable backup is set aside too, and so is anything but a regular file
// in either place. 1 when the file or its backup was read; otherwise 0 and an
// empty database (silently when neither file exists).
// Once the file was read whole and stayed as it was meanwhile, a worker
// thread makes the backup a copy of it (see SaveSongDatabase) while the
// program runs; a later load or save ends that worker first.
int LoadSongDatabase(const wxString& path);
// Writes the database to path and, once written, frees it: afterwards every
// operation finds no database. The old file is replaced only by a complete new
// one. The backup path + ".bak" is always a file of its own (never another
// name of the database) and only ever a copy of the file LoadSongDatabase
// read whole and that stayed as it was: the file a save replaces, or the
// file itself when nothing changed (the file then stays untouched). 1 when
// written; 0 (logged) without a database or when the file could not be
// written: the old file is then left as it was and every record stays in
// memory, so the save can be tried again.
// While the save runs, other operations find no database. The save first
// waits for the load's backup worker, and keeps no backup again when that
// worker already made it and it stayed as made.
int SaveSongDatabase(const wxString& path);
// The save at shutdown: when SaveSongDatabase fails, askRetry(path, user)
// tells the user and returns true to try again or false to quit without
// saving. 1 when written; 0 when the user gave up (records still in memory)
// or without askRetry.
using SongDatabaseRetryAsk = bool (*)(const wxString& path, void* user);
int SaveSongDatabaseOrAsk(const wxString& path, SongDatabaseRetryAsk askRetry, void* user);
