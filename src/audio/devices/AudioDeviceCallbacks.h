#pragma once

// The pair of callbacks every sound-device back end drives. Samples are
// interleaved 32-bit floats in -1..1 at 44,100 Hz; the back end converts from
// and to the device's own format and rate.
using QVAudioInputCallback = void (*)(const float* input, int frames, int channels, void* user);
// Fills `output` and answers the number of frames written.
using QVAudioOutputCallback = int (*)(float* output, int frames, int channels, void* user);

// The most frames a back end hands to one callback call: the mixer's bus
// buffers hold 4,800 frames and the live inputs' buffers 4,410. Longer device
// buffers are passed on in slices.
constexpr int kDeviceMaxInputFrames = 4410;
constexpr int kDeviceMaxOutputFrames = 4800;
