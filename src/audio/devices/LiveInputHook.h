#pragma once
// The live inputs sit above the engine. The router writes device input into
// their input buffers through this hook, which the live-input layer installs.
class CLiveInputSource;

// The input's buffer of stereo float frames and its capacity in frames.
using TQVLiveInputBufferFn = float* (*)(CLiveInputSource* input, int* capacityFrames);

void SetLiveInputBufferHook(TQVLiveInputBufferFn fn);
// Null (capacity 0) for a null input or while no hook is installed.
float* GetLiveInputBuffer(CLiveInputSource* input, int* capacityFrames);
