#pragma once

#include <memory>
#include <string>
#include <vector>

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

// What the back end reads of one PortAudio device (its index is its place in
// the list handed to the functions below).
struct TQVPortAudioDeviceInfo {
  std::string FName;
  bool FAlsa = false;  // belongs to the ALSA host API; the others are ignored
  int FMaxInputChannels = 0;
  int FMaxOutputChannels = 0;
  double FDefaultSampleRate = 0.0;
};

// One entry of the device table: an output device with its paired input.
struct TQVPortAudioDevice {
  std::string FName;  // the device name followed by " (ALSA)", at most 255 bytes
  int FInputChannels = 0;
  int FOutputChannels = 0;
  int FInputDevice = -1;  // PortAudio index of the paired input, or -1
  int FOutputDevice = -1;
  int FInputRate = 0;
  int FOutputRate = 0;
};

// The card name (text of the last parenthesised group, nesting counted) and
// whether the name says digital ("s/pdif", "digital", "optical"). False when
// there is no such group or it is empty.
bool IsDigitalDeviceName(const std::string& name, std::string& card, bool& digital);
// The index of the input device that belongs with output device `device`:
// itself when it has inputs, else an input of the same name, else an
// input-only device of the same card and digital flag; -1 when none.
int PairPortAudioDevices(const std::vector<TQVPortAudioDeviceInfo>& devices, int device);
// The table for a device list: every ALSA device with outputs, in order.
std::vector<TQVPortAudioDevice> BuildPortAudioDeviceTable(const std::vector<TQVPortAudioDeviceInfo>& devices);

// Test seam: when set, EnumeratePortAudioDevices takes its device list from
// here and does not start PortAudio (so no stream opens). Null restores
// PortAudio.
using QVPortAudioDeviceSource = std::vector<TQVPortAudioDeviceInfo> (*)();
void SetPortAudioDeviceSource(QVPortAudioDeviceSource source);

// True when PortAudio accepts float streams with these devices (-1: none),
// rate and channel counts at the devices' low latencies.
bool IsPortAudioFormatSupported(int inputDevice, int outputDevice, int rate, int inputChannels,
                                int outputChannels);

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
