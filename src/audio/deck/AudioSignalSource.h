#pragma once
// What the mixer pulls audio from: decks, mixer channels, sampler pads, the
// pre-listen player and the live inputs. Samples are 32-bit float (or signed
// 16-bit) stereo, interleaved left/right, at 44,100 frames per second.
//
// Per device buffer the mixer calls PrepareRender(0) on every source, then
// PrepareRender(1) on every source, then PrepareRender(2), and only then
// renders them. Render runs on the audio device thread; the getters are cheap
// lock-free reads callable from any thread.

constexpr int kSourceRate = 44100;
// The most frames a source is asked for in one call; callers keep to it.
constexpr int kSourceMaxFrames = 4410;

class CAudioSignalSource {
 public:
  CAudioSignalSource() = default;
  virtual ~CAudioSignalSource();
  CAudioSignalSource(const CAudioSignalSource&) = delete;
  CAudioSignalSource& operator=(const CAudioSignalSource&) = delete;

  // Writes exactly frames x 2 values, silence when there is nothing to play;
  // never relies on what the buffer held before.
  virtual void Render(float* out, int frames) = 0;
  virtual void RenderInt16(short* out, int frames) = 0;
  // Tempo under the play position, 0 when unknown.
  virtual float GetBPM() = 0;
  virtual int GetPosition() = 0;
  virtual int GetLength() = 0;
  // Step 0: measurements others read in step 1; step 1: actions depending on
  // another source's step 0. Step 2 is reserved.
  virtual void PrepareRender(int step) = 0;

  // A play range; only sources that keep one override these.
  virtual void SetRangeStartSeconds(double seconds);
  virtual void SetRangeEndSeconds(double seconds);
  virtual void SetRangeStartFrame(int frames);
  virtual void SetRangeEndFrame(int frames);
  virtual double GetRangeStartSeconds();
  virtual double GetRangeEndSeconds();  // -1.0: no end
  virtual int GetRangeStartFrame();
  virtual int GetRangeEndFrame();  // -1: no end
};
