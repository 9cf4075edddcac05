/*
 * Reports an empty device table and hands out stream objects that are never open, so callers must
 * test IsOpen, not the pointer.
 */
#include "PortAudioBackend.h"

// Placeholder until the PortAudio back end exists: no devices, nothing opens.
struct CQVPortAudioStream::Impl
{
};

void EnumeratePortAudioDevices() {}
void TerminatePortAudio() {}
int GetPortAudioDeviceCount() { return 0; }
bool GetPortAudioDeviceName(int, std::string& out) { out.clear(); return false; }
int GetPortAudioInputChannels(int) { return 0; }
int GetPortAudioOutputChannels(int) { return 0; }
// -1 because 0 would be a valid table index.
int FindPortAudioDevice(const std::string&, bool) { return -1; }

CQVPortAudioStream::CQVPortAudioStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
CQVPortAudioStream::~CQVPortAudioStream() { Close(); }

std::unique_ptr<CQVPortAudioStream> CQVPortAudioStream::Open(int, QVAudioInputCallback,
                                                             QVAudioOutputCallback, void*, bool)
{
    // The constructor is private, so make_unique cannot reach it and plain new is used.
    return std::unique_ptr<CQVPortAudioStream>(new CQVPortAudioStream(std::make_unique<Impl>()));
}

bool CQVPortAudioStream::IsOpen() const { return false; }
void CQVPortAudioStream::Close() {}
int CQVPortAudioStream::GetInputChannels() const { return 0; }
int CQVPortAudioStream::GetOutputChannels() const { return 0; }
int CQVPortAudioStream::GetOutputLatency() const { return 0; }
int CQVPortAudioStream::GetInputLatency() const { return 0; }
