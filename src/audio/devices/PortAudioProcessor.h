#pragma once
// The work of one PortAudio stream's callback, apart from PortAudio itself so
// that it can be driven directly: at a device rate other than 44,100 Hz both
// directions go through speexdsp resamplers and the engine is called in
// blocks of exactly 128 frames; at 44,100 Hz the host's buffers go to the
// engine directly. Runs on the stream's thread only; allocates at
// construction, never while processing.
#include <portaudio.h>

#include <memory>
#include <vector>

#include "audio/devices/AudioDeviceCallbacks.h"
#include "common/QVRingBuffer.h"

struct SpeexResamplerState_;

class CQVPortAudioProcessor {
 public:
  static constexpr int kEngineRate = 44100;
  static constexpr int kEngineBlockFrames = 128;
  // Device buffers are processed in slices of at most this many frames, so
  // that the rings and the engine's buffers never overflow.
  static constexpr int kMaxSliceFrames = 4096;

  // inputChannels 0: no input step. Creates the resamplers when deviceRate is
  // not 44,100 (IsReady tells whether that worked).
  CQVPortAudioProcessor(QVAudioInputCallback input, QVAudioOutputCallback output, void* user, int inputChannels,
                        int outputChannels, int deviceRate);
  ~CQVPortAudioProcessor();
  CQVPortAudioProcessor(const CQVPortAudioProcessor&) = delete;
  CQVPortAudioProcessor& operator=(const CQVPortAudioProcessor&) = delete;

  // False when the rate needs a resampler that could not be made: the
  // stream must not run (it would play at the wrong speed).
  bool IsReady() const { return FReady; }
  bool IsResampling() const { return FResampling; }
  // Floats of each ring and scratch buffer; frames a resampler call may give.
  int GetCapacity() const { return FCapacity; }
  int GetResamplerOutputFrames() const { return FResamplerOutputFrames; }

  // One host buffer: input (may be null) is read, output (may be null) filled.
  void Process(const float* input, float* output, int frames);

 private:
  void InputStep(const float* input, int frames);
  void OutputStep(float* output, int frames);

  QVAudioInputCallback FInput;
  QVAudioOutputCallback FOutput;
  void* FUser;
  int FInputChannels;
  int FOutputChannels;
  int FDeviceRate;
  bool FReady = true;
  bool FResampling = false;
  int FCapacity = 0;
  int FResamplerOutputFrames = 0;
  SpeexResamplerState_* FOutputResampler = nullptr;
  SpeexResamplerState_* FInputResampler = nullptr;
  QVRingBuffer FOutputRing;
  QVRingBuffer FInputRing;
  std::vector<float> FScratchA;
  std::vector<float> FScratchB;
};

// The PortAudio stream callback; userData is the stream's processor. Always
// answers paContinue.
int PortAudioStreamCallback(const void* input, void* output, unsigned long frames,
                            const PaStreamCallbackTimeInfo* timeInfo, PaStreamCallbackFlags statusFlags,
                            void* userData);
