#pragma once
// A deck's line input (or the microphone input): an engine source whose sound
// comes from the sound device. The audio router writes each block of device
// input into its input buffer before the mixer renders it. Only the
// pass-through is built so far: timecode control is stored but decodes nothing.
#include <memory>

#include "audio/deck/AudioSignalSource.h"

class CSoundSource;

class CLiveInputSource : public CAudioSignalSource {
 public:
  static constexpr int kMinBufferFrames = 4410;

  // deck: the deck it steers (null for the microphone). Buffers below 4,410
  // frames are raised to that.
  CLiveInputSource(CSoundSource* deck, int bufferFrames);
  ~CLiveInputSource() override;

  void Render(float* out, int frames) override;
  void RenderInt16(short* out, int frames) override;
  float GetBPM() override;
  int GetPosition() override;
  int GetLength() override;
  void PrepareRender(int step) override;

  void SetTimecodeType(int type) { FTimecodeType = type; }
  void SetTimecodeControl(int on) { FTimecodeOn = on; }

  float* GetInputBuffer() { return FInputBuffer.get(); }
  int GetBufferFrames() const { return FBufferFrames; }

 private:
  int FTimecodeType = 1;
  int FTimecodeOn = 0;
  CSoundSource* FDeck = nullptr;
  std::unique_ptr<float[]> FInputBuffer;
  int FBufferFrames = 0;
};

// Lets the audio router reach the live inputs' buffers; the application
// calls it once at start-up.
void InstallLiveInputHook();
