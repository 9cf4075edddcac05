#pragma once
// A plug-in library and its record: opening it through its entry point,
// closing the record, its name from its path, and the host's answers that do
// not depend on an effect. Shared by CVSTEffect and the probe program, which
// runs without the toolkit, so nothing here reaches it.
//
// Threads: any; the caller owns the library it opened.
#include <cstdint>
#include <string>

#include "platform/Vst2.h"

// Loads the library at path, finds its entry point ("main", "_main",
// "main_plugin", "VSTPluginMain", and with withMacho "main_macho") and calls
// it with host inside a catch-all guard. The plug-in's record, or null with
// the library freed (no library, no entry point, no record or a wrong magic).
vst::AEffect* OpenVSTLibrary(const std::string& path, void** library, int withMacho, vst::HostCallback host);
// Sends effClose inside the catch-all guard.
void CloseVSTPlugin(vst::AEffect* plugin);
// The file name without folder and without a final ".so" (any case).
std::string GetPluginNameFromPath(const std::string& path);
// What the host callback answers to opcode for no effect in particular:
// the versions, vendor and product (written at ptr), the tempo (x 10,000,
// rounded) and the current id (loadCounter); 0 for the rest.
std::intptr_t AnswerVSTHostRequest(std::int32_t opcode, void* ptr, float tempo, int loadCounter);
