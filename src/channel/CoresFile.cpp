/*
 * Turns a system's cores.xml into live settings. GetLHCoresFilePath picks the file;
 * loadLHCoresXmlSettings walks the matching cores, and the Read functions put what they find in
 * g_config, g_coresValues, the two zone routing blocks and, for the graphics scheduler and the
 * karaoke button, straight into the edition settings. Once the document is closed, the collected
 * values are handed on: core values, sound device, routing, then FLH_Config_Override for the rest.
 * The settings store, skin catalogue and volume service may each be absent, and the steps that
 * need them are then skipped.
 */
#include "channel/CoresFile.h"

#include <libxml/tree.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "audio/devices/AudioDeviceIndex.h"
#include "channel/ChannelCoresValues.h"
#include "channel/ChannelServices.h"
#include "channel/ChannelZones.h"
#include "channel/EditionSettings.h"
#include "channel/SchedulerConventions.h"
#include "common/DebugLog.h"
#include "common/QVPreferences.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "skin/loading/QVSkinCatalogue.h"

namespace {

std::string g_systemsRoot = "/opt/lumenharbor/systems";
// Kept after the load: GetLHConfig returns a reference to this object, so a reference held by a
// caller shows the values of the next load too.
TLHConfig g_config;
// What the command server and the scheduler requests take from the file,
// handed over once the file has been read.
TChannelCoresValues g_coresValues;

// A missing attribute and an empty one both come back as an empty text; callers that must tell
// them apart pass found. The result is a copy, so it outlives the XML document.
std::string Attr(const xmlNode* node, const char* name, int* found = nullptr) {
  XmlText value(GetXmlAttr(node, name));
  if (found) *found = value ? 1 : 0;
  return value ? std::string(XmlChars(value)) : std::string();
}

int Int(const xmlNode* node, const char* name) { return GetXmlAttrInt(node, name, nullptr); }
int Bool(const xmlNode* node, const char* name) { return GetXmlAttrBool(node, name, nullptr); }

// Texts longer than their buffer are cut at a character boundary.
std::string Cut(std::string text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte, the cut
  // would split a character, so end moves back to that character's first byte. With maxBytes 127
  // and a two-byte character at 126 and 127, end becomes 126 and the whole character goes.
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// The file name of a path with either separator.
std::string FileNameOf(const std::string& path) {
  // A path without a separator is returned whole; one that ends in a separator gives an empty
  // name.
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string OwnExecutableName() { return FileNameOf(OwnExecutablePath()); }

// Configuration folder order: by the number the name begins with (leading
// zeros aside), then by text, so that 10 ranks above 9.
bool RanksAbove(const std::string& a, const std::string& b) {
  // Gives the leading digits without leading zeros but keeps the last digit: "007-a" gives "7",
  // "000" gives "0", and a name without leading digits gives an empty text.
  auto digits = [](const std::string& s) {
    size_t start = 0, end = 0;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    while (start + 1 < end && s[start] == '0') ++start;
    return s.substr(start, end - start);
  };
  const std::string da = digits(a), db = digits(b);
  // With the zeros gone, the longer digit text is the larger number, and equal lengths compare
  // correctly as text. Nothing is converted to an integer, so a very long number cannot overflow.
  // "10" against "9" is decided here by length, 2 against 1.
  if (da.size() != db.size()) return da.size() > db.size();
  if (da != db) return da > db;
  // Equal numbers fall back to the full names, so "10" ranks above "010" and the choice does not
  // depend on the order in which the folder is listed.
  return a > b;
}

// Writes into g_config as it stands, so when several Config elements match, the later one
// overwrites the earlier.
void ReadConfig(const xmlNode* node) {
  TLHConfig& c = g_config;
  c.audio = Bool(node, "Audio");
  c.video = Bool(node, "Video");
  c.videoX = Int(node, "VideoX");
  c.videoY = Int(node, "VideoY");
  c.videoHQ = Bool(node, "VideoHQ");
  c.videoDisablePreview = Bool(node, "VideoDisablePreview");
  c.beatMatch = Bool(node, "BeatMatch");
  c.volumeLeveling = Bool(node, "VolumeLeveling");
  int found = 0;
  const std::string gain = Attr(node, "VolumeLevelingGain", &found);
  // The gain changes only when the attribute has text; otherwise the earlier value, at first the
  // default 0, stays. Text that is no number gives 0.
  if (found && !gain.empty()) c.volumeLevelingGain = std::atoi(gain.c_str());
  c.openGL = Bool(node, "OpenGL");
  c.highQualityTimePitch = Bool(node, "HighQualityTimePitch");
  c.skin = Attr(node, "Skin");
  c.infoImage = Attr(node, "InfoImage");
  c.initialVolume = Int(node, "InitialVolume");
  c.timecodeEngine = Int(node, "TimecodeEngine");
  const int shortage = Int(node, "ShortageDuration");
  // Zero and negative durations are ignored, which keeps the default or the value of an earlier
  // element.
  if (shortage > 0) c.shortageDuration = shortage;
}

// Goes directly to the edition settings, which a load does not reset: when a later file has no
// such element, the previous host, port and paths stay in force. Both paths carry the same
// channel, so gfxchannel 3 ends each with "?gfxchannel=3".
void ReadGfxScheduler(const xmlNode* node) {
  TEditionSettings& e = GetEditionSettings();
  e.gfxHost = Attr(node, "ip");
  e.gfxPort = Int(node, "port");
  const int channel = Int(node, "gfxchannel");
  e.gfxPath = "/marketingSchedule.xml?gfxchannel=" + std::to_string(channel);
  e.gfxPathSpecial = "/marketingScheduleSpecial.xml?gfxchannel=" + std::to_string(channel);
  DebugLog("gfxscheduler settings: ip=%s:%d, path=%s, path2=%s", e.gfxHost.c_str(), e.gfxPort, e.gfxPath.c_str(),
           e.gfxPathSpecial.c_str());
}

void ReadKaraokeButton(const xmlNode* node) {
  TEditionSettings& e = GetEditionSettings();
  e.karaokeEnabled = Bool(node, "enabled");
  int found = 0;
  std::string text = Attr(node, "window", &found);
  // An absent attribute leaves the present text alone, while one that is present but empty clears
  // it; the same holds for the two texts below.
  if (found) e.karaokeWindow = Cut(text, 127);
  text = Attr(node, "exename", &found);
  if (found) e.karaokeExeName = Cut(text, 127);
  text = Attr(node, "exepath", &found);
  if (found) e.karaokeExePath = Cut(text, 511);
  DebugLog("KaraokeButton settings: enabled=%d, window='%s', path='%s', exename='%s'", e.karaokeEnabled,
           e.karaokeWindow.c_str(), e.karaokeExePath.c_str(), e.karaokeExeName.c_str());
}

// A port attribute within 1..65535, else the fallback.
int Port(const xmlNode* node, const char* name, int fallback) {
  const int port = Int(node, name);
  return port >= 1 && port <= 65535 ? port : fallback;
}

void ReadCommandServer(const xmlNode* node) {
  TChannelCoresValues& v = g_coresValues;
  // Fallback 0 stands for no usable port, whether the attribute is missing or outside the range.
  v.commandServerPort = Port(node, "port", 0);
  v.sharedToken = Cut(Attr(node, "token"), 255);
  for (const xmlNode* folder = node->children; folder; folder = folder->next) {
    if (!IsXmlElement(folder, "MediaFolder")) continue;
    const std::string path = Attr(folder, "path");
    // Folders add up over several CommandServer elements, whereas port and token are replaced. The
    // list starts empty at each load because g_coresValues is reset there.
    if (!path.empty()) v.mediaRoots.push_back(path);
  }
  // The log tells only whether a token is set; its text must stay out of the log.
  DebugLog("CommandServer settings: port=%d, token %s, %d media folders", v.commandServerPort,
           v.sharedToken.empty() ? "none" : "set", static_cast<int>(v.mediaRoots.size()));
}

void ReadSchedulerService(const xmlNode* node) {
  TChannelCoresValues& v = g_coresValues;
  const std::string host = Attr(node, "ip");
  // A freshly built value object supplies the defaults here and below, so an element that lacks an
  // attribute returns that value to its default, even if an earlier element had set it.
  v.schedulerHost = host.empty() ? TChannelCoresValues().schedulerHost : host;
  v.schedulerBasePort = Port(node, "port", TChannelCoresValues().schedulerBasePort);
  v.mailslotPort = Port(node, "mailslotport", TChannelCoresValues().mailslotPort);
  DebugLog("SchedulerService settings: ip=%s:%d, mailslot port=%d", v.schedulerHost.c_str(),
           v.schedulerBasePort, v.mailslotPort);
}

// Compares whole names, case included. When two devices share a name, the lower index wins; -1
// means no match.
int FindDeviceByExactName(const std::string& name) {
  const int count = GetAudioDeviceCount(1, 1);
  char buffer[kAudioDeviceNameSize];
  for (int i = 0; i < count; ++i)
    if (GetAudioDeviceName(i, buffer, sizeof buffer) && name == buffer) return i;
  return -1;
}

int ReadAudioDevice(const xmlNode* node) {
  const std::string text = Cut(Attr(node, "nameOrIndex"), 255);
  int device = FindDeviceByExactName(text);
  DebugLog("AudioDevice nameOrIndex='%s', audioDeviceId=%d", text.c_str(), device);
  // A name match has priority; otherwise the text is read as an index. "3" gives device 3 unless a
  // device is called "3", while "-2" and unknown names give 0. An index that is too high passes
  // here and is caught when the load asks for the device's name.
  if (device < 0) device = std::max(0, std::atoi(text.c_str()));
  return device;
}

// kRoutingKeys serves as the attribute names, so its order must match that of FValues. The last
// value is a flag and is therefore read as a boolean.
void ReadRouting(const xmlNode* node, TLHAudioRouting& block) {
  for (int i = 0; i < kRoutingValueCount - 1; ++i) block.FValues[i] = Int(node, kRoutingKeys[i]);
  block.FValues[kRoutingValueCount - 1] = Bool(node, kRoutingKeys[kRoutingValueCount - 1]);
}

// Reports each channel's port in the log and stores nothing; with several misc elements the last
// port is the one reported.
void ReadChannels(const xmlNode* channels) {
  int number = 0;
  for (const xmlNode* channel = channels->children; channel; channel = channel->next) {
    if (!IsXmlElement(channel, "Channel")) continue;
    DebugLog("\t\t\t  found Channel tag");
    int port = 0;
    for (const xmlNode* settings = channel->children; settings; settings = settings->next) {
      if (!IsXmlElement(settings, "Settings")) continue;
      DebugLog("\t\t\t    found Settings tag");
      for (const xmlNode* misc = settings->children; misc; misc = misc->next) {
        if (!IsXmlElement(misc, "misc")) continue;
        DebugLog("\t\t\t      found misc tag");
        port = Int(misc, "SchedulerHttpPort");
      }
    }
    DebugLog("\t\t\t\tfound Channel tag -- no.%d, port=%d", number++, port);
  }
}

// Applies the elements in document order, so a repeated element is read again over the first.
// device is written only by an AudioDevice element and otherwise keeps what the caller put there.
void ReadProgram(const xmlNode* program, int* device) {
  for (const xmlNode* part = program->children; part; part = part->next) {
    if (IsXmlElement(part, "Params")) {
      DebugLog("\t\t\tfound Params tag");
    } else if (IsXmlElement(part, "Settings")) {
      DebugLog("\t\t\tfound Settings tag");
      for (const xmlNode* s = part->children; s; s = s->next) {
        if (IsXmlElement(s, "Config"))
          ReadConfig(s);
        else if (IsXmlElement(s, "gfxscheduler"))
          ReadGfxScheduler(s);
        else if (IsXmlElement(s, "KaraokeButton"))
          ReadKaraokeButton(s);
        else if (IsXmlElement(s, "AudioDevice"))
          *device = ReadAudioDevice(s);
        else if (IsXmlElement(s, "AudioRoutingManual"))
          ReadRouting(s, GetZoneRoutingBlock(1));
        else if (IsXmlElement(s, "AudioRoutingAuto"))
          ReadRouting(s, GetZoneRoutingBlock(0));
        else if (IsXmlElement(s, "CommandServer"))
          ReadCommandServer(s);
        else if (IsXmlElement(s, "SchedulerService"))
          ReadSchedulerService(s);
      }
    } else if (IsXmlElement(part, "Channels")) {
      DebugLog("\t\t\tfound Channels tag");
      ReadChannels(part);
    }
  }
}

bool IsOwnProgram(const std::string& cmdLine, const std::string& ownName) {
  // Only the file name counts, so the folder given in the cores file need not match the real one,
  // and Windows paths work as well. The comparison is case-sensitive.
  const std::string name = FileNameOf(cmdLine);
  // On Linux the program file has no extension.
  return name == ownName || name == "lhtarnik.exe" || name == "halvorsmere.exe" || name == "halvorsmere";
}

// Reading does not stop at the first hit: each matching Program is applied in turn, and later ones
// overwrite earlier ones.
void ReadCore(const xmlNode* core, const std::string& ownName, int* device) {
  for (const xmlNode* programs = core->children; programs; programs = programs->next) {
    if (!IsXmlElement(programs, "Programs")) continue;
    DebugLog("\tfound Programs tag");
    for (const xmlNode* program = programs->children; program; program = program->next) {
      if (!IsXmlElement(program, "Program")) continue;
      DebugLog("\t\tfound Program tag (checking for zr tarnik)");
      if (!IsOwnProgram(Attr(program, "CmdLine"), ownName)) continue;
      DebugLog("\t\tfound Program tag for zr tarnik");
      ReadProgram(program, device);
    }
  }
}

}  // namespace

void SetLHSystemsRoot(const std::string& root) { g_systemsRoot = root; }

const std::string& GetLHSystemsRoot() { return g_systemsRoot; }

void GetLHCoresFilePath(int systemNumber, std::string& out) {
  // Cleared first, so the early returns below leave an empty path as the sign of failure.
  out.clear();
  namespace fs = std::filesystem;
  const std::string folder = g_systemsRoot + "/" + std::to_string(systemNumber) + "/config/lh";
  // The error-code overloads report a missing or unreadable folder through this variable instead
  // of throwing.
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    DebugLog("error - lumenharbor systems dir %d does not exist", systemNumber);
    return;
  }
  fs::directory_iterator it(folder, error);
  if (error) {
    DebugLog("error - lumenharbor systems dir %d can not be opened", systemNumber);
    return;
  }
  std::string best;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    // Plain files and names without a leading digit are no candidates. is_directory writes to the
    // same error variable, but the increment sets it afresh before the loop tests it again, so one
    // unreadable entry does not end the search.
    if (name.empty() || name[0] < '0' || name[0] > '9' || !it->is_directory(error)) continue;
    if (best.empty() || RanksAbove(name, best)) best = name;
  }
  out = folder + "/" + best + "/cores.xml";
  DebugLog("cores.xml file path is '%s'", out.c_str());
}

int loadLHCoresXmlSettings(const char* path, int coreId) {
  DebugLog("loadLHCoresXmlSettings from '%s', looking for coreId=%d", path ? path : "", coreId);
  // Read with no network access and no entity expansion.
  xmlDoc* document = ReadXmlDocument(path);
  if (!document) {
    DebugLog("XML not parsed successfully [loadLHCoresXmlSettings]");
    return 0;
  }
  const xmlNode* root = xmlDocGetRootElement(document);
  if (!root) {
    DebugLog("XML is empty [loadLHCoresXmlSettings]");
    CloseXmlFile(document);
    return 0;
  }
  if (!IsXmlElement(root, "LhCores")) {
    DebugLog("XML root node is NOT 'LhCores' [loadLHCoresXmlSettings]");
    CloseXmlFile(document);
    return 0;
  }
  const std::string ownName = OwnExecutableName();
  // Resetting waits until the root element is accepted, so a failed read leaves the earlier values
  // untouched. It is needed because the readers overwrite or append: without it, settings and
  // media folders of a previous load would mix with the new ones.
  g_config = TLHConfig{};
  g_coresValues = TChannelCoresValues{};
  ResetZoneRoutingBlocks();
  // Device 0 is used when no AudioDevice element turns up.
  int device = 0;
  for (const xmlNode* core = root->children; core; core = core->next) {
    if (!IsXmlElement(core, "LhCore")) continue;
    bool match;
    if (coreId != -1) {
      match = Int(core, "ID") == coreId;
    } else {
      const std::string application = Attr(core, "APPLICATION");
      match = application == "tarnik" || application == "halvorsmere";
    }
    // Several cores may match, above all with coreId -1; all are read into the same values. If
    // none matches, the defaults are still applied below and the result is 1.
    if (!match) continue;
    DebugLog("found LhCore tag - id=%d", Int(core, "ID"));
    ReadCore(core, ownName, &device);
  }
  // The readers have copied every text, so nothing below refers to the document.
  CloseXmlFile(document);
  SetChannelCoresValues(g_coresValues);

  if (QVPreferences* store = ChannelPreferences()) {
    char name[kAudioDeviceNameSize] = {};
    // An index without a device falls back to the first device. The setting holds a name, not an
    // index.
    if (!GetAudioDeviceName(device, name, sizeof name)) GetAudioDeviceName(0, name, sizeof name);
    store->SetString("AudioDevice", name, 0, 0);
    store->SetString("AudioDevice2", "NO AUDIO", 0, 0);
  }
  // Must follow the walk over the cores, which fills the two routing blocks this chooses from.
  ApplyZoneRouting();
  const TLHConfig& c = g_config;
  GetEditionSettings().shortageDuration = c.shortageDuration;
  DebugLog("Config: Audio=%d, Video=%d, VideoX=%d, VideoY=%d, VideoHQ=%d, VideoDisablePreview=%d, BeatMatch=%d, "
           "VolumeLeveling=%d, VolumeLevelingGain=%d, OpenGL=%d, HighQualityTimePitch=%d, InitialVolume=%d, "
           "ShortageDuration=%d, TimecodeEngine=%d",
           c.audio, c.video, c.videoX, c.videoY, c.videoHQ, c.videoDisablePreview, c.beatMatch, c.volumeLeveling,
           c.volumeLevelingGain, c.openGL, c.highQualityTimePitch, c.initialVolume, c.shortageDuration,
           c.timecodeEngine);
  FLH_Config_Override(c);
  return 1;
}

const TLHConfig& GetLHConfig() { return g_config; }

// Works from its argument alone, not from g_config, so it can be called with settings that came
// from no file. Without a settings store the edition settings, deck volumes and skin lookup are
// still handled.
void FLH_Config_Override(const TLHConfig& c) {
  DebugLog("FLH_Config_Override");
  TEditionSettings& e = GetEditionSettings();
  e.videoEnabled = c.video;
  e.gainOffsetDb = c.volumeLevelingGain;
  e.audioDisabled = !c.audio;
  e.videoDisabled = !c.video;
  e.infoImage = wxString::FromUTF8(c.infoImage.c_str());
  QVPreferences* store = ChannelPreferences();
  if (store) {
    const struct {
      const char* name;
      int value;
    } values[] = {{"TimecodeType", c.timecodeEngine},
                  {"HighQualityTimeStretch", c.highQualityTimePitch},
                  {"BeatMatchingWhenAutoMix", c.beatMatch},
                  {"VideoX", c.videoX},
                  {"VideoY", c.videoY},
                  {"VideoEnabled", c.video},
                  {"VideoFullScreen", 1},
                  {"UseAutoGain", c.volumeLeveling},
                  {"AutoMixOn", c.audio},
                  {"SearchAllLists", 0}};
    for (const auto& v : values) store->SetInt(v.name, v.value, 0, 0);
  }
  const TChannelServices& services = GetChannelServices();
  if (c.initialVolume != -1 && services.setDeckVolume) {
    // Turns percent into the 0 to 127 range of the deck volume: 100 gives 127, and 80 gives 101.6,
    // rounded to 102. The initial value -1 leaves both decks as they are.
    const int volume = static_cast<int>(std::lround(c.initialVolume * 1.27));
    services.setDeckVolume(0, volume);
    services.setDeckVolume(1, volume);
  }
  e.videoPreviewDrawing = !c.videoDisablePreview;
  // Skin paths of the installation use Windows separators.
  std::string skin = c.skin;
  // The default "skins-lh\lh1024auto.xml" is looked up as "skins-lh/lh1024auto.xml". The log lines
  // below show the text as configured.
  for (char& ch : skin)
    if (ch == '\\') ch = '/';
  std::string key;
  // The catalogue turns the file name into the key that is stored. When the skin is not found, the
  // user interface setting keeps its value.
  if (QVSkinCatalogue* catalogue = GetSkinCatalogue(); catalogue && catalogue->FindByFileName(skin.c_str(), &key)) {
    if (store) store->SetString("UserInterface", key.c_str(), 0, 0);
    DebugLog("yes, skin '%s' [%s] was found", c.skin.c_str(), key.c_str());
  } else {
    DebugLog("ERROR - skin '%s' was NOT found", c.skin.c_str());
  }
  // Replaces the value stored in the table above: automix is on only with audio on and zone
  // automix off. This agrees with SetZoneAutoMix, which stores AutoMixOn as the opposite of the
  // zone flag.
  if (store) store->SetInt("AutoMixOn", c.audio && !IsZoneAutoMixOn() ? 1 : 0, 0, 0);
}

void GetGfxSchedulerSettings(std::string* host, std::string* path, int* port) {
  // Host and path are both required, and if either is null nothing is written, not even the port.
  // The port alone may be left out.
  if (!host || !path) return;
  const TEditionSettings& e = GetEditionSettings();
  if (port) *port = e.gfxPort;
  *host = e.gfxHost;
  *path = e.gfxPath;
}
