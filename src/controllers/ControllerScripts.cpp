/*
 * Turns script files into entries of the global script table. A folder's file names are sorted,
 * and each file is read whole, evaluated in its own global of the shared engine and then
 * questioned through its functions for the version, type and device ids it supports. A script
 * failing at one of these steps is deleted and takes no slot. The table owns the loaded scripts,
 * and their globals come from the engine, so unloading frees the scripts first and the engine
 * last.
 */
#include "controllers/ControllerScripts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "common/DebugLog.h"
#include "controllers/ScriptNatives.h"
#include "controllers/SkinScriptContext.h"

// Entries 0 to g_controllerScriptCount - 1 are filled without gaps; the rest are null.
CQVControllerScript* g_controllerScripts[kMaxControllerScripts] = {};
int g_controllerScriptCount = 0;

namespace {

// Deleted by UnloadControllerScripts; a plain pointer, so an engine still
// alive at exit is left to the process's end instead of being destroyed
// after the engine's own statics.
QVScriptEngine* g_jsRuntime = nullptr;

constexpr size_t kMaxPathBytes = 2047;

// Compares the last three characters without regard to case, so "A.JS" passes and "a.json" does
// not.
bool IsScriptFileName(const std::string& name) {
  if (name.size() < 3) return false;
  std::string ext = name.substr(name.size() - 3);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".js";
}

// Deletes the script objects, so pointers taken from the table earlier are dangling afterwards.
void FreeScripts() {
  for (CQVControllerScript*& script : g_controllerScripts) {
    delete script;
    script = nullptr;
  }
  g_controllerScriptCount = 0;
}

const QVScriptArg kZero[] = {QVScriptArg::Int(0)};

// Steps 7 to 13 of a load: the script's self-description. A function the
// script lacks is not called (the call could only log an error): it gives
// its default, and one line names every function the script lacks.
bool ReadDescription(CQVControllerScript& s, const std::string& fileName) {
  std::string lacking;
  // Tests for a function and also notes its absence for the log line, so it is asked once per
  // name. IsLoaded comes first because an earlier call into the script may have unloaded it, and
  // FGlobal must not be used after that.
  auto has = [&](const char* name) {
    if (!s.IsLoaded()) return false;  // unloaded by its own description
    if (s.FGlobal->HasFunction(name)) return true;
    lacking += lacking.empty() ? name : std::string(", ") + name;
    return false;
  };
  auto readInt = [&](const char* name, int argc, const QVScriptArg* args, int* out, int def) {
    if (has(name)) {
      s.CallIntFunction(name, argc, args, out, def);
    } else {
      *out = def;
    }
  };
  // Gives 0 for a lacking function, which the chain of questions below takes as no answer.
  auto readText = [&](const char* name, int argc, const QVScriptArg* args, char* dest, int size,
                      const char* def) {
    if (has(name)) return s.CallStringFunction(name, argc, args, dest, size, def);
    CopyUtf8Bounded(dest, size, def);
    return 0;
  };
  int version = -1;
  // Asked without has(), since a missing version ends the load instead of falling back to a
  // default: version stays -1 and is logged as such.
  if (s.FGlobal->HasFunction("getLanguageVersion"))
    s.CallIntFunction("getLanguageVersion", 0, nullptr, &version, -1);
  if (version != 1) {
    DebugLog("error - js script getLanguageVersion: %d", version);
    return false;
  }
  readInt("getFileVersion", 0, nullptr, &s.FFileVersion, 0);
  readText("getControllerUserFriendlyName", 0, nullptr, s.FFriendlyName, sizeof s.FFriendlyName, "none");
  char type[128];
  readText("getControllerType", 0, nullptr, type, sizeof type, "midi");
  s.FType = ControllerTypeFromText(type);
  // Set before the questions because the chain below skips some of them, and a skipped field must
  // still hold "none".
  CopyUtf8Bounded(s.FSysExId1, sizeof s.FSysExId1, "none");
  CopyUtf8Bounded(s.FSysExId2, sizeof s.FSysExId2, "none");
  CopyUtf8Bounded(s.FMidiInName1, sizeof s.FMidiInName1, "none");
  CopyUtf8Bounded(s.FMidiInName2, sizeof s.FMidiInName2, "none");
  CopyUtf8Bounded(s.FMidiOutName1, sizeof s.FMidiOutName1, "none");
  CopyUtf8Bounded(s.FMidiOutName2, sizeof s.FMidiOutName2, "none");
  const struct {
    const char* name;
    int* out;
  } ids[] = {
      {"getSupportedMidiDeviceVID", &s.FMidiVid1}, {"getSupportedMidiDevicePID", &s.FMidiPid1},
      {"getSupportedMidiDeviceVID2", &s.FMidiVid2}, {"getSupportedMidiDevicePID2", &s.FMidiPid2},
      {"getSupportedHidDeviceVID", &s.FHidVid1},    {"getSupportedHidDevicePID", &s.FHidPid1},
      {"getSupportedHidDeviceVID2", &s.FHidVid2},   {"getSupportedHidDevicePID2", &s.FHidPid2},
  };
  for (const auto& id : ids) readInt(id.name, 1, kZero, id.out, 0);
  readText("getSupportedHidDeviceName", 1, kZero, s.FHidName, sizeof s.FHidName, "none");
  // A system-exclusive id takes precedence over port names: a script that gives one is not asked
  // for input names, so both stay "none". The second id or name is asked for only after the first
  // was given. A script without the id function falls through to the input name, then the output
  // name, and gets second names only when both were given.
  if (readText("getSupportedMidiSysExIdString", 1, kZero, s.FSysExId1, sizeof s.FSysExId1, "none")) {
    readText("getSupportedMidiSysExIdString2", 1, kZero, s.FSysExId2, sizeof s.FSysExId2, "none");
    if (readText("getSupportedMidiDeviceNameForOutput", 1, kZero, s.FMidiOutName1, sizeof s.FMidiOutName1,
                 "none")) {
      readText("getSupportedMidiDeviceNameForOutput2", 1, kZero, s.FMidiOutName2, sizeof s.FMidiOutName2,
               "none");
    }
  } else if (readText("getSupportedMidiDeviceNameForInput", 1, kZero, s.FMidiInName1, sizeof s.FMidiInName1,
                      "none") &&
             readText("getSupportedMidiDeviceNameForOutput", 1, kZero, s.FMidiOutName1,
                      sizeof s.FMidiOutName1, "none")) {
    readText("getSupportedMidiDeviceNameForInput2", 1, kZero, s.FMidiInName2, sizeof s.FMidiInName2, "none");
    readText("getSupportedMidiDeviceNameForOutput2", 1, kZero, s.FMidiOutName2, sizeof s.FMidiOutName2,
             "none");
  }
  // The two callbacks called on every round are looked up once too: a
  // script without one is never called for it.
  s.FHasTimerTick = has("timerTick") ? 1 : 0;
  s.FHasNotificationReceived = has("notificationReceived") ? 1 : 0;
  // Checked after the last question, as any of the calls above may have unloaded the script; such
  // a script is refused even though its fields are filled.
  if (!s.IsLoaded()) return false;
  if (!lacking.empty()) {
    DebugLog("js script '%s' lacks %s: defaults used, not called", fileName.c_str(), lacking.c_str());
  }
  return true;
}

}  // namespace

// A failed creation leaves the pointer null, so the next call tries again.
QVScriptEngine* GetScriptEngine() {
  if (g_jsRuntime == nullptr)
    g_jsRuntime = QVScriptEngine::Create(kScriptHeapLimitBytes, kScriptMemoryLimitBytes).release();
  return g_jsRuntime;
}

// Reads the pointer directly, so asking does not create an engine.
bool ScriptBudgetSpent() { return g_jsRuntime != nullptr && g_jsRuntime->BudgetSpent(); }

// Accepts three spellings of each word and no others: "Hid" gives 1, "hID" gives -1, and so does
// null.
int ControllerTypeFromText(const char* text) {
  if (text == nullptr) return -1;
  for (const char* midi : {"midi", "MIDI", "Midi"}) {
    if (std::strcmp(text, midi) == 0) return 0;
  }
  for (const char* hid : {"hid", "HID", "Hid"}) {
    if (std::strcmp(text, hid) == 0) return 1;
  }
  return -1;
}

// The text is emptied first, so each failure leaves it empty.
bool ReadControllerScriptFile(const std::string& path, std::string* text) {
  text->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    DebugLog("error reading js script '%s'", path.c_str());
    return false;
  }
  // Read one byte past the limit to tell a file of exactly the limit from a
  // larger one; a cut text is never evaluated.
  std::vector<char> buffer(static_cast<size_t>(kMaxControllerScriptBytes) + 1);
  size_t total = 0;
  while (total < buffer.size()) {
    const size_t got = std::fread(buffer.data() + total, 1, buffer.size() - total, file);
    // A short read is not the end, so the loop goes on until a read gives nothing; ferror then
    // tells a fault from the end of the file.
    if (got == 0) break;
    total += got;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    DebugLog("error reading js script '%s'", path.c_str());
    return false;
  }
  if (total > static_cast<size_t>(kMaxControllerScriptBytes)) {
    DebugLog("error - js script larger than %ld bytes, not loaded '%s'", kMaxControllerScriptBytes,
             path.c_str());
    return false;
  }
  text->assign(buffer.data(), total);
  return true;
}

// The order is fixed: natives go in before the evaluation so that the script's top-level code can
// call them, and the description is read after it, when the script's functions exist. Until the
// release at the end the unique_ptr owns the script, so each early return frees it; after that the
// caller does.
CQVControllerScript* LoadControllerScriptText(const std::string& text, const std::string& fileName) {
  QVScriptEngine* engine = GetScriptEngine();
  if (engine == nullptr) return nullptr;
  auto script = std::make_unique<CQVControllerScript>();
  script->FGlobal = engine->CreateGlobal();
  if (!script->FGlobal) return nullptr;
  if (!DefineControllerNatives(*script->FGlobal)) {
    DebugLog("error: JS natives failed");
    return nullptr;
  }
  size_t offset = 0;
  int bom = 0;
  // A leading UTF-8 byte order mark is skipped, not evaluated; the flag only serves the error
  // line.
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    offset = 3;
    bom = 1;
  }
  if (!script->FGlobal->Evaluate(text.data() + offset, text.size() - offset, fileName.c_str(),
                                 kScriptBudgetMs)) {
    if (script->FGlobal->LastStop() == QVScriptStop::kMemory)
      DebugLog("js script '%s' went over its memory bound of %u MiB", fileName.c_str(), kScriptMemoryLimitBytes >> 20);
    DebugLog("error - script was not evaluated ok BOM=%d '%s'", bom, fileName.c_str());
    return nullptr;
  }
  if (!ReadDescription(*script, fileName)) return nullptr;
  return script.release();
}

CQVControllerScript* LoadControllerScript(const std::string& path) {
  DebugLog("loading js script '%s'", path.c_str());
  std::string text;
  if (!ReadControllerScriptFile(path, &text)) return nullptr;
  return LoadControllerScriptText(text, path);
}

// Appends to the table without clearing it. A folder that cannot be opened sets ec, so the loop
// does not run and nothing is added or logged.
void LoadControllerScriptsFromFolder(const std::string& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Kept apart from ec, which ends the listing: an entry whose type cannot be read is skipped
    // and the rest are still seen.
    std::error_code typeError;
    if (IsScriptFileName(name) && it->is_regular_file(typeError)) names.push_back(name);
  }
  // The listing's order is the file system's; sorted, the table is the same
  // on every start.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Returns at the first file without a slot, so only that one is logged, not those after it.
    if (g_controllerScriptCount >= kMaxControllerScripts) {
      DebugLog("js script table full (%d), not loaded '%s%s'", kMaxControllerScripts,
               folder.c_str(), name.c_str());
      return;
    }
    // Joined as is, which is why the folder must end with the separator.
    const std::string path = folder + name;
    if (path.size() > kMaxPathBytes) {
      DebugLog("script NOT loaded '%s'", path.c_str());
      continue;
    }
    CQVControllerScript* script = LoadControllerScript(path);
    if (script == nullptr) {
      DebugLog("script NOT loaded '%s'", path.c_str());
      continue;
    }
    g_controllerScripts[g_controllerScriptCount++] = script;
    DebugLog("js script loaded '%s' [%s]", path.c_str(), script->FFriendlyName);
  }
}

// The user's scripts take the lower slots and are the last to be left out when the table fills up:
// with 100 there, only 28 of the program's fit.
void LoadControllerScripts(const std::string& userFolder, const std::string& programFolder) {
  FreeScripts();
  if (GetScriptEngine() == nullptr) return;
  LoadControllerScriptsFromFolder(userFolder);
  LoadControllerScriptsFromFolder(programFolder);
}

// The null pointer lets a later GetScriptEngine build a fresh engine, so scripts can be loaded
// again after an unload.
void UnloadControllerScripts() {
  FreeScripts();
  DestroySkinScriptContext();
  delete g_jsRuntime;
  g_jsRuntime = nullptr;
}
