#pragma once
// The venue installation's cores file, "cores.xml": which program each core
// runs and with which settings. The reader picks this program's entries of
// the matching cores and lays their settings over the user's (audio and
// video on or off, video window, beat matching, volume levelling, time
// stretch, skin, information image, initial volume, timecode engine, sound
// device, the two routing blocks, the overlay-graphics scheduler and the
// karaoke-program button). Two elements of our own give the values of
// ChannelCoresValues.h: `CommandServer` ("port", "token", `MediaFolder`
// children with "path") and `SchedulerService` ("ip", "port",
// "mailslotport"); a file without them leaves the command server unstarted.
//
// Threads: GUI thread only.
#include <string>

class wxString;

// The settings of a `Config` element.
struct TLHConfig {
  int audio = 1;
  int video = 1;
  int videoX = -1;
  int videoY = -1;
  int videoHQ = 0;
  int videoDisablePreview = 0;
  int beatMatch = 0;
  int volumeLeveling = 1;
  int volumeLevelingGain = 0;
  int openGL = 1;
  int highQualityTimePitch = 0;
  std::string skin = "skins-lh\\lh1024auto.xml";
  std::string infoImage;
  int initialVolume = -1;
  int timecodeEngine = 1;
  int shortageDuration = 10800000;
};

// The folder above the numbered systems ("<root>/<system>/config/lh");
// "/opt/lumenharbor/systems" unless moved (tests move it).
void SetLHSystemsRoot(const std::string& root);
const std::string& GetLHSystemsRoot();
// The cores file of a system: its configuration folder whose name begins
// with a digit and is greatest, all-digit names compared as numbers. Empty
// when the systems folder is missing or cannot be read.
void GetLHCoresFilePath(int systemNumber, std::string& out);
// Reads the file and applies the settings of this program's entries of the
// matching cores (coreId -1: the cores of this application by name). 1 when
// read, 0 when the file does not parse or its root is wrong (the defaults
// are then left as they were).
int loadLHCoresXmlSettings(const char* path, int coreId);
// The settings of the last matching `Config` element read (the defaults
// when none was).
const TLHConfig& GetLHConfig();
// Lays the values over the application's settings.
void FLH_Config_Override(const TLHConfig& config);
// The overlay-graphics scheduler's port, host and request path.
void GetGfxSchedulerSettings(std::string* host, std::string* path, int* port);
