#pragma once
// The venue edition's settings as its cores file leaves them, for the
// application to read: whether audio and video are switched off, the gain
// offset added to each song's automatic gain, the information image, and the
// overlay-graphics scheduler, karaoke-button and shortage values kept for
// the edition's other parts. Until a cores file is read the standard
// edition's values hold (nothing off, no offset).
//
// Threads: GUI thread; the cores file reader is the only writer.
#include <wx/string.h>

#include <string>

struct TEditionSettings {
  int audioDisabled = 0;
  int videoDisabled = 0;
  int videoEnabled = 1;
  double gainOffsetDb = 0.0;
  wxString infoImage;
  int videoPreviewDrawing = 1;
  std::string gfxHost = "localhost";
  int gfxPort = 12100;
  std::string gfxPath = "/marketingSchedule.xml?gfxchannel=1";
  std::string gfxPathSpecial = "/marketingScheduleSpecial.xml?gfxchannel=1";
  int karaokeEnabled = 0;
  std::string karaokeWindow;   // at most 127 bytes
  std::string karaokeExeName;  // at most 127 bytes
  std::string karaokeExePath;  // at most 511 bytes
  int shortageDuration = 10800000;
};

TEditionSettings& GetEditionSettings();
// Back to the standard edition's values.
void ResetEditionSettings();

// Non-zero when the edition's configuration switches video output off.
int IsVideoOutputDisabledByEdition();
// dB added to a song's measured gain when automatic gain applies.
double EditionGainOffsetDb();
