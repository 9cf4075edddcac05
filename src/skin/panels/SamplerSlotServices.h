#pragma once
// What the sampler slot panels need of the audio side, behind a small
// interface so that tests can stand in for it: the eight sampler pads
// (g_samplers) and the mixer channels they play through (g_mixer). The
// default reaches both directly. GUI thread only, except where a method says
// otherwise.
#include <wx/string.h>

#include <cstdint>

#include "audio/players/CSamplerPlayer.h"

class ISamplerSlotAudio {
 public:
  virtual ~ISamplerSlotAudio() = default;
  // 1 when pad slot (0..7) exists.
  virtual int HasPad(int slot) = 0;
  virtual void Play(int slot, int on) = 0;
  virtual void Unload(int slot) = 0;
  // 1 on success.
  virtual int LoadFile(int slot, const wxString& path) = 0;
  virtual int SetFrames(int slot, const int16_t* frames, int count) = 0;
  virtual void SetLoop(int slot, int on) = 0;
  virtual int GetLoop(int slot) = 0;
  virtual void SetAutoSync(int slot, int on) = 0;
  virtual void SetBeats(int slot, int beats) = 0;
  // Signed: the pad's direction is part of the rate.
  virtual void SetRate(int slot, double rate) = 0;
  virtual double GetRate(int slot) = 0;
  virtual int GetDirection(int slot) = 0;
  virtual float GetBPM(int slot) = 0;
  virtual int GetPosition(int slot) = 0;
  virtual int GetLength(int slot) = 0;
  // Called by the pad on the audio thread when it runs off its end.
  virtual void SetEndCallback(int slot, TSamplerEndCallback callback) = 0;
  virtual void SetChannelVolume(int channel, int value) = 0;
  virtual void SetChannelCue(int channel, int value) = 0;
};

// The installed audio side; the default uses g_samplers and g_mixer.
ISamplerSlotAudio& GetSamplerSlotAudio();
// Null restores the default. The caller keeps audio alive while installed.
void SetSamplerSlotAudio(ISamplerSlotAudio* audio);
