#pragma once
// Undoes the playback speed of a stereo signal by linear interpolation:
// each output advances the read position by step input samples (step =
// 1 / speed), so a record played at speed v gives v outputs per input.
// Audio thread; no allocation; one owner thread at a time.

class TimecodeResamplerBase {
 public:
  virtual ~TimecodeResamplerBase() = default;
  // *inCount, *outCount: in, what is available and the room; out, what was
  // taken and written.
  virtual void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int* inCount,
                       int* outCount, double step) = 0;
  virtual int StateSize() const { return 0; }
  virtual int GetLeftState(float* /*out*/, int /*capacity*/) const { return 0; }
  virtual int GetRightState(float* /*out*/, int /*capacity*/) const { return 0; }
  virtual int SetLeftState(const float* /*in*/, int /*count*/) { return 0; }
  virtual int SetRightState(const float* /*in*/, int /*count*/) { return 0; }
  virtual void Reset() {}
  virtual void SetPhase(double /*phase*/) {}
  virtual double Phase() const { return 0.0; }
  virtual int OutputsFor(int /*inputs*/, double /*step*/) const { return 0; }
};

class TimecodeResampler final : public TimecodeResamplerBase {
 public:
  void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int* inCount,
               int* outCount, double step) override;
  int StateSize() const override { return 2; }
  // The previous and the current sample; -1 when capacity (count) < 2.
  int GetLeftState(float* out, int capacity) const override;
  int GetRightState(float* out, int capacity) const override;
  int SetLeftState(const float* in, int count) override;
  int SetRightState(const float* in, int count) override;
  void Reset() override;
  void SetPhase(double phase) override { FPhase = static_cast<float>(phase); }
  double Phase() const override { return FPhase; }
  int OutputsFor(int inputs, double step) const override;

 private:
  float FPreviousLeft = 0.0f, FCurrentLeft = 0.0f;
  float FPreviousRight = 0.0f, FCurrentRight = 0.0f;
  float FPhase = 0.0f;
};
