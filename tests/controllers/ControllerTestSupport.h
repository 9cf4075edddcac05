#pragma once
// Shared by the controller slot and state table tests: scripts from text
// that record their callbacks in a log a test reads back, a fake HID layer
// (its writes run on the device's writer thread: a test reads what was
// written once the write has returned), a clock the test moves, and the
// clean-up of every slot and script.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiTestSupport.h"
#include "controllers/CQVControllerScript.h"
#include "controllers/ControllerScripts.h"
#include "controllers/ControllerState.h"
#include "controllers/HardwareControllers.h"
#include "controllers/HidControllerActions.h"
#include "controllers/MidiDevices.h"
#include "controllers/ScriptNatives.h"
#include "platform/HidDevices.h"

namespace hmtest {

// Every script gets `log` and `dump()`; body adds its description and callbacks.
inline std::string ScriptText(const std::string& body) {
  return "var log = [];\nfunction getLanguageVersion() { return 1; }\n"
         "function dump() { var s = log.join(';'); log = []; return s; }\n" +
         body;
}

inline CQVControllerScript* AddScript(const std::string& body, const char* name = "fixture.js") {
  CQVControllerScript* script = LoadControllerScriptText(ScriptText(body), name);
  if (script) g_controllerScripts[g_controllerScriptCount++] = script;
  return script;
}

// The log since the last call.
inline std::string TakeLog(CQVControllerScript* script) {
  char text[8192];
  script->CallStringFunction("dump", 0, nullptr, text, sizeof text, "");
  return text;
}

// Holds the writes of the devices that pass it while closed, as a device
// that stops taking reports does; a held write goes on when the gate opens
// (or after 10 s, so that code that waits for it cannot hang a test). Any
// thread.
class WriteGate {
 public:
  void Close() {
    std::lock_guard<std::mutex> lock(FMutex);
    FClosed = true;
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FClosed = false;
    }
    FOpened.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(FMutex);
    FOpened.wait_for(lock, std::chrono::seconds(10), [this] { return !FClosed; });
  }

 private:
  std::mutex FMutex;
  std::condition_variable FOpened;
  bool FClosed = false;
};

// Reads the reports a test queued (or, endless, one report for ever);
// refuses the writes of the sizes listed and records those it takes where
// its back end keeps them (they outlive the device).
class FakeHidDevice : public platform::HidDevice {
 public:
  int Read(uint8_t* buffer, size_t size) override {
    ++FReads;
    if (FEndless) {
      buffer[0] = 1;
      return 8;
    }
    if (FReports.empty()) return 0;
    const std::vector<uint8_t> report = FReports.front();
    FReports.pop_front();
    const size_t n = report.size() < size ? report.size() : size;
    std::copy(report.begin(), report.begin() + long(n), buffer);
    return int(n);
  }
  int Write(const uint8_t* bytes, size_t count) override {
    if (FGate) FGate->Pass();
    FWriteSizes.push_back(int(count));
    if (FRefuseAll || std::find(FRefused.begin(), FRefused.end(), int(count)) != FRefused.end()) return -1;
    if (FWrites) FWrites->emplace_back(bytes, bytes + count);
    return int(count);
  }
  std::string LastError() override { return FRefuseAll || !FRefused.empty() ? "refused" : ""; }
  bool ReportDescriptor(std::vector<uint8_t>* bytes) override {
    *bytes = FDescriptor;
    return !FDescriptor.empty();
  }
  int FReads = 0;
  bool FEndless = false;
  std::deque<std::vector<uint8_t>> FReports;
  std::vector<std::vector<uint8_t>>* FWrites = nullptr;  // taken
  std::vector<int> FWriteSizes;                          // every attempt
  std::vector<int> FRefused;
  bool FRefuseAll = false;
  std::vector<uint8_t> FDescriptor;
  WriteGate* FGate = nullptr;
};

class FakeHidBackend : public platform::HidBackend {
 public:
  FakeHidBackend() { platform::SetHidBackend(this); }
  ~FakeHidBackend() override { platform::SetHidBackend(nullptr); }
  std::vector<platform::THidDeviceInfo> Enumerate() override { return FDevices; }
  std::unique_ptr<platform::HidDevice> OpenPath(const std::string& path) override {
    FOpenedPaths.push_back(path);
    auto device = std::make_unique<FakeHidDevice>();
    FOpened[path] = device.get();
    device->FEndless = FEndless;
    device->FDescriptor = FDescriptor;
    device->FWrites = &FWritten[path];
    device->FGate = &FGate;
    return device;
  }
  void Add(const std::string& path, int vid, int pid, const std::string& product = "Pad") {
    platform::THidDeviceInfo info;
    info.FPath = path;
    info.FHasPath = true;
    info.FProduct = product;
    info.FHasProduct = true;
    info.FVendorId = vid;
    info.FProductId = pid;
    FDevices.push_back(info);
  }
  std::vector<platform::THidDeviceInfo> FDevices;
  std::vector<std::string> FOpenedPaths;
  std::map<std::string, FakeHidDevice*> FOpened;
  bool FEndless = false;
  std::vector<uint8_t> FDescriptor;  // what the devices opened next declare
  std::map<std::string, std::vector<std::vector<uint8_t>>> FWritten;
  WriteGate FGate;  // the writes of every device opened
};

inline int64_t g_fakeSeconds = 1000;
inline int64_t FakeClock() { return g_fakeSeconds; }

// Virtual MIDI, the fake clock, the natives bound to the slots, the queue
// routed to them; every slot closed and every script unloaded afterwards.
class ControllerEnvironment {
 public:
  ControllerEnvironment() {
    ResetMidiQueue();
    TMidiQueueRoutes routes;
    routes.toController = &RouteMidiQueueMessage;
    SetMidiQueueRoutes(routes);
    g_fakeSeconds = 1000;
    SetControllerClock(&FakeClock);
    TScriptNativeServices natives;
    natives.getValue = &GetControllerValueForScript;
    natives.sendMidiShort = &SendMidiShortToController;
    natives.sendAllNotifications = &SendAllNotificationsToController;
    natives.sendHid = &SendHidToController;
    natives.defineHidPage = &DefineHidPageOnController;
    natives.defineHidPageDetect = &DefineHidPageDetectOnController;
    natives.defineHidPageAction = &DefineHidPageActionOnController;
    natives.callHidPageAction = &CallHidPageActionOnController;
    SetScriptNativeServices(&natives);
    ResetControllerStateTable();
  }
  ~ControllerEnvironment() {
    CloseControllersOfKind(-1);
    UnloadControllerScripts();
    SetScriptNativeServices(nullptr);
    SetControllerClock(nullptr);
    FreeMidiDeviceLists();
    ResetMidiQueue();
  }
  ScopedVirtualMidi FMidi;
};

}  // namespace hmtest
