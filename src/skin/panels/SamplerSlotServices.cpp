/*
 * Gives the sampler panels access to the pads and the mixer through one replaceable interface. The
 * built-in implementation holds no state: each call looks up its pad or the mixer anew and
 * forwards to it. With no pad or mixer present, setters do nothing and getters return a neutral
 * value, so callers need no null checks.
 */
#include "skin/panels/SamplerSlotServices.h"

#include "audio/mixer/CQVAudioMixer.h"

namespace {

class PadAudio : public ISamplerSlotAudio {
 public:
  int HasPad(int slot) override { return Pad(slot) ? 1 : 0; }
  void Play(int slot, int on) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->Play(on);
  }
  void Unload(int slot) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->Unload();
  }
  int LoadFile(int slot, const wxString& path) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->LoadSample(path) : 0;
  }
  int SetFrames(int slot, const int16_t* frames, int count) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->SetSampleData(frames, count) : 0;
  }
  void SetLoop(int slot, int on) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetLoop(on);
  }
  int GetLoop(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetLoop() : 0;
  }
  void SetAutoSync(int slot, int on) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetAutoSync(on);
  }
  void SetBeats(int slot, int beats) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetBeats(beats);
  }
  void SetRate(int slot, double rate) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->SetRate(rate);
  }
  // The fallback 1.0, like direction 1 below, stands for normal forward play; in the panel's
  // formula the two give pitch 0.
  double GetRate(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetRate() : 1.0;
  }
  int GetDirection(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetDirection() : 1;
  }
  float GetBPM(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetBPM() : 0.0f;
  }
  int GetPosition(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetPosition() : 0;
  }
  int GetLength(int slot) override {
    CSamplerPlayer* pad = Pad(slot);
    return pad ? pad->GetLength() : 0;
  }
  void SetEndCallback(int slot, TSamplerEndCallback callback) override {
    if (CSamplerPlayer* pad = Pad(slot)) pad->FOnEnd.store(callback);
  }
  void SetChannelVolume(int channel, int value) override {
    if (g_mixer) g_mixer->SetChannelVolume(channel, value);
  }
  void SetChannelCue(int channel, int value) override {
    if (g_mixer) g_mixer->SetChannelCue(channel, value);
  }

 private:
  // Slots outside the table yield null just as empty ones do, so this one check covers both cases
  // for every pad method.
  static CSamplerPlayer* Pad(int slot) {
    return slot >= 0 && slot < kSamplerCount ? g_samplers[slot] : nullptr;
  }
};

PadAudio s_padAudio;
ISamplerSlotAudio* s_audio = &s_padAudio;

}  // namespace

ISamplerSlotAudio& GetSamplerSlotAudio() { return *s_audio; }

// The object is not owned and must live until it is replaced. Callers fetch the service for each
// operation, so a change takes effect at their next fetch, but end callbacks already installed are
// not carried over.
void SetSamplerSlotAudio(ISamplerSlotAudio* audio) { s_audio = audio ? audio : &s_padAudio; }
