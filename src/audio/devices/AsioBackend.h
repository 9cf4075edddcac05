#pragma once

#include <string>

#include "AudioDeviceCallbacks.h"

// ASIO drivers as a sound-device back end. Linux has no ASIO drivers, so the
// production driver registry is empty; tests register fake drivers through the
// platform layer.

// Builds the process-wide driver list once; answers the number of drivers (at most 16).
int BuildAsioDriverList();
int GetAsioDriverCount();
// False (and an empty `out`) for an index outside the list.
bool GetAsioDriverName(int driver, std::string& out);
int GetAsioInputChannels(int driver);
int GetAsioOutputChannels(int driver);
// False when the channel does not exist.
bool GetAsioChannelName(bool isOutput, int driver, int channel, std::string& out);

// Loads, prepares and starts driver `driver`. Only one driver can be open in
// the process: a second open is refused (false) and logged.
bool OpenAsioDevice(int driver, QVAudioInputCallback input, QVAudioOutputCallback output,
                    void* windowHandle, void* user);
// Stops and unloads the open driver; harmless when none is open.
void CloseAsioDevice();
bool IsAsioDeviceOpen();
// The driver's preferred buffer size in frames; 0 when none is open.
int GetAsioOutputLatency();
// Opens the loaded driver's own control panel; -1000 when no driver is loaded.
int OpenAsioControlPanel();

// OpenAsioDevice answers true whenever it loaded the driver, even when a
// later step failed and the driver did not start (it then produces no
// callbacks): the owner closes it with CloseAsioDevice. False means nothing
// was loaded (refused, bad index, driver missing) and there is nothing to close.
bool IsAsioDeviceStarted();

// Window message the main window answers by reopening both devices.
constexpr int kAsioReopenMessage = 2676;
// Posts kAsioReopenMessage to `windowHandle` with `wparam` 0 (reset or
// buffer-size request) or 1 (resync or latency change); lparam is always 0.
// Runs on the driver's thread: it must only post, never reopen.
using QVAsioReopenHook = void (*)(void* windowHandle, int wparam);
// Installed by the application; null (the default) posts nothing.
void SetAsioReopenHook(QVAsioReopenHook hook);
