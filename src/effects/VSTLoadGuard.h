#pragma once
// The start-up guard of the plug-in host: each load of a plug-in into this
// process and its first processing are marked in a small file before they
// begin and unmarked once they are over, so a run that dies there leaves its
// mark behind. The next start finds it: that plug-in is left out (effects
// made for it stay unloaded and keep what their chain file said) until the
// user adds it again from the effects menu, and the user is told.
//
// File (Settings folder, "fx_guard.xml"): root "vstguard" version "100" with
// "mark" elements (a step under way) and "leftout" elements (plug-ins that
// stopped a run), each with the attributes "filename" and "stage".
//
// Threads: GUI thread only (the audio thread never marks: CVSTEffect asks
// the GUI thread to mark its first processing before it runs it).
#include <string>

enum TVSTGuardStage {
  kVSTGuardLoading = 1,
  kVSTGuardFirstProcessing = 2,
};

class CVSTLoadGuard {
 public:
  // Start-up, before any plug-in is loaded: the guard file (UTF-8 path).
  // Marks a run that died left behind turn into left-out plug-ins (logged),
  // and the file is written back. A damaged file is set aside
  // (QVFileSystem::SetAsideBadFile) and the guard starts empty. An empty
  // path switches the guard off.
  static void Open(const std::string& path);
  // Forgets the file and everything read (shutdown, once the effects are
  // gone; tests).
  static void Close();
  static int IsOn();

  // Marks a step about to begin for the plug-in file; the file is written
  // before the call returns. The mark's id, 0 with the guard off.
  static int Mark(const std::string& plugin, int stage);
  // The step is over; 0 does nothing.
  static void Unmark(int mark);

  // 1 when the plug-in stopped an earlier run (stage: how), else 0.
  static int IsLeftOut(const std::string& plugin, int* stage = nullptr);
  // The user asked for the plug-in again: it is no longer left out.
  static void Forgive(const std::string& plugin);

  // An effect was left out: noted for TakeMessage.
  static void NoteLeftOut(const std::string& name, const std::string& plugin, int stage);
  // The text telling the user which plug-ins were left out and why (those
  // found at Open, and those noted since), and the notes cleared. Empty
  // when there is nothing to tell.
  static std::string TakeMessage();

  // "while it was being loaded" or "during its first processing".
  static const char* StageText(int stage);
};
