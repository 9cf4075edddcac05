/*
 * Answers each call with a fixed zero, false or error value and keeps no state, so calls may come
 * in any order.
 */
#include "AsioBackend.h"

// Placeholder until the ASIO host layer exists: no drivers.
int BuildAsioDriverList() { return 0; }
int GetAsioDriverCount() { return 0; }
// Emptied so that a string the caller reuses cannot keep an earlier name.
bool GetAsioDriverName(int, std::string& out) { out.clear(); return false; }
int GetAsioInputChannels(int) { return 0; }
int GetAsioOutputChannels(int) { return 0; }
bool GetAsioChannelName(bool, int, int, std::string& out) { out.clear(); return false; }
bool OpenAsioDevice(int, QVAudioInputCallback, QVAudioOutputCallback, void*, void*) { return false; }
void CloseAsioDevice() {}
bool IsAsioDeviceOpen() { return false; }
int GetAsioOutputLatency() { return 0; }
int OpenAsioControlPanel() { return -1000; }
