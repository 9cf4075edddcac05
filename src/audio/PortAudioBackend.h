#pragma once

#include <memory>
#include <string>

#include "AudioDeviceCallbacks.h"

// PortAudio (ALSA host API) as a sound-device back end: the process-wide table
// of output devices, each paired with the input of the same card.

void EnumeratePortAudioDevices();
void TerminatePortAudio();
int GetPortAudioDeviceCount();
// False (and an empty `out`) for an index outside 0 .. count - 1.
bool GetPortAudioDeviceName(int index, std::string& out);
int GetPortAudioInputChannels(int index);
int GetPortAudioOutputChannels(int index);
// Table index or -1; partial: the lower-cased name contains the lower-cased text.
int FindPortAudioDevice(const std::string& name, bool partial);

// One opened PortAudio device.
class CQVPortAudioStream
{
public:
    // Always answers an object; IsOpen tells whether the stream runs.
    static std::unique_ptr<CQVPortAudioStream> Open(int tableIndex, QVAudioInputCallback input,
                                                    QVAudioOutputCallback output, void* user,
                                                    bool inputWanted);
    ~CQVPortAudioStream();
    CQVPortAudioStream(const CQVPortAudioStream&) = delete;
    CQVPortAudioStream& operator=(const CQVPortAudioStream&) = delete;

    bool IsOpen() const;
    // Stops the stream's thread before it returns; harmless twice.
    void Close();
    int GetInputChannels() const;
    int GetOutputChannels() const;
    // In frames at 44,100 Hz; 0 without a stream.
    int GetOutputLatency() const;
    int GetInputLatency() const;

    struct Impl;

private:
    explicit CQVPortAudioStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
