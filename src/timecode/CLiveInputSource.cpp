#include "timecode/CLiveInputSource.h"

#include <algorithm>
#include <cstring>

#include "audio/devices/LiveInputHook.h"
#include "audio/deck/SoundSource.h"

CLiveInputSource::CLiveInputSource(CSoundSource* deck, int bufferFrames)
    : FDeck(deck), FBufferFrames(std::max(bufferFrames, kMinBufferFrames)) {
  FInputBuffer = std::make_unique<float[]>(2 * static_cast<std::size_t>(FBufferFrames));
}

CLiveInputSource::~CLiveInputSource() = default;

void CLiveInputSource::Render(float* out, int frames) {
  const int n = std::clamp(frames, 0, FBufferFrames);
  std::memcpy(out, FInputBuffer.get(), sizeof(float) * 2 * static_cast<std::size_t>(n));
  if (frames > n) std::memset(out + 2 * n, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames - n));
}

void CLiveInputSource::RenderInt16(short*, int) {}
float CLiveInputSource::GetBPM() { return FDeck ? FDeck->GetBPM() : 0.0f; }
int CLiveInputSource::GetPosition() { return FDeck ? FDeck->GetPosition() : 0; }
int CLiveInputSource::GetLength() { return FDeck ? FDeck->GetLength() : -1; }
void CLiveInputSource::PrepareRender(int step) {
  if (FDeck) FDeck->PrepareRender(step);
}

namespace {
float* LiveInputBuffer(CLiveInputSource* input, int* capacityFrames) {
  *capacityFrames = input->GetBufferFrames();
  return input->GetInputBuffer();
}
}  // namespace

void InstallLiveInputHook() { SetLiveInputBufferHook(&LiveInputBuffer); }
