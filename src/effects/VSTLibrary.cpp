/*
 * Loads a plug-in's shared object, takes its record from the entry point, closes that record again
 * and answers the host requests that need no effect. OpenVSTLibrary gives the caller two things to
 * keep, the record and the library handle. CloseVSTPlugin ends only the record, so it comes first
 * and dlclose on the handle after it: the record's dispatcher is code inside the library. Nothing
 * is remembered between calls.
 */
#include "effects/VSTLibrary.h"

#include <dlfcn.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/DebugLog.h"

namespace {

constexpr char kSuffix[] = ".so";
// sizeof counts the closing zero, so ".so" gives 4 - 1 = 3.
constexpr size_t kSuffixLength = sizeof kSuffix - 1;

// Writes text at ptr when the plug-in gave a buffer.
void WriteHostText(void* ptr, const char* text) {
  if (ptr) std::memcpy(ptr, text, std::strlen(text) + 1);
}

}  // namespace

vst::AEffect* OpenVSTLibrary(const std::string& path, void** library, int withMacho, vst::HostCallback host) {
  *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!*library) {
    DebugLog("error: VST plug-in %s does not load: %s", path.c_str(), dlerror());
    return nullptr;
  }
  static const char* const kEntryNames[] = {"main", "_main", "main_plugin", "VSTPluginMain",
                                            "main_macho"};
  vst::EntryProc entry = nullptr;
  // The first name found wins, in table order. "main_macho" stands last, so a count of 4 leaves
  // just that one out.
  for (int i = 0; i < (withMacho ? 5 : 4) && !entry; ++i)
    entry = reinterpret_cast<vst::EntryProc>(dlsym(*library, kEntryNames[i]));
  if (!entry) {
    if (!withMacho) std::printf("can not load mainEntryPoint function\n");
    dlclose(*library);
    *library = nullptr;
    return nullptr;
  }
  vst::AEffect* plugin = nullptr;
  try {
    plugin = entry(host);
  } catch (...) {
    plugin = nullptr;
  }
  // The null test comes first because magic is read through the record.
  if (!plugin || plugin->magic != vst::kEffectMagic) {
    DebugLog("error: VST plug-in %s gave no plug-in", path.c_str());
    dlclose(*library);
    *library = nullptr;
    return nullptr;
  }
  return plugin;
}

void CloseVSTPlugin(vst::AEffect* plugin) {
  try {
    plugin->dispatcher(plugin, vst::effClose, 0, 0, nullptr, 0.0f);
  } catch (...) {
  }
}

std::string GetPluginNameFromPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "Echo.SO" has 7 characters: the comparison starts at 4 and the name is cut to "Echo". A name
  // shorter than the suffix is left as it is.
  if (name.size() >= kSuffixLength && strcasecmp(name.c_str() + name.size() - kSuffixLength, kSuffix) == 0)
    name.resize(name.size() - kSuffixLength);
  return name;
}

std::intptr_t AnswerVSTHostRequest(std::int32_t opcode, void* ptr, float tempo, int loadCounter) {
  switch (opcode) {
    case vst::audioMasterVersion: return 2300;
    case vst::audioMasterCurrentId: return loadCounter;
    case vst::audioMasterTempoAt:
      // A tempo of 120 gives 1200000.
      return static_cast<std::intptr_t>(std::lround(static_cast<double>(tempo) * 10000.0));
    case vst::audioMasterGetNumAutomatableParameters: return 128;
    case vst::audioMasterGetAutomationState: return 4;
    case vst::audioMasterGetVendorString: WriteHostText(ptr, "PEXLA"); return 0;
    case vst::audioMasterGetProductString: WriteHostText(ptr, "Halvorsmere"); return 0;
    case vst::audioMasterGetVendorVersion: return 1000;
    default: return 0;
  }
}
