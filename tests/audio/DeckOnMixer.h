#pragma once
// Deck A holding a whole song file, on its mixer channel and the mixer, set
// as a user leaves them for a plain pass: equaliser off (its band split is
// not sample-exact even at 0 dB), cut-off knob centred, channel fader up,
// crossfader on deck A's side. The end-to-end tests of the mixer and the
// router play it. Built and read on the test's thread; the mixer's render may
// then run on a device thread.
#include <gtest/gtest.h>

#include <string>

#include "audio/deck/SoundSource.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/mixer/CQVMixerChannel.h"

namespace audiotest {

class DeckOnMixer {
 public:
  // folder holds the deck's data (with its final separator added here).
  explicit DeckOnMixer(const std::string& folder)
      : FDeck(0, wxString::FromUTF8(folder + "/"), nullptr, 0),
        FChannel(&FDeck, nullptr, 0),
        FMixer(kMixerMainBusFrames) {}

  // Loads the file into the deck's cache whole and puts the channel on the
  // mixer, its sound full on the master.
  ::testing::AssertionResult Load(const std::string& song) {
    if (FDeck.LoadSong(wxString::FromUTF8(song), 0, nullptr, 0) != 1)
      return ::testing::AssertionFailure() << "the deck did not open " << song;
    for (int i = 0; i < 50 && FDeck.GetLoadedPercent() < 100; ++i) FDeck.LoaderTick();
    if (FDeck.GetLoadedPercent() != 100)
      return ::testing::AssertionFailure() << "the deck cached " << FDeck.GetLoadedPercent() << "%";
    FChannel.DeactivateEQ();
    FChannel.SetCutoffFilter(-1.0f, 1);
    if (FMixer.AddSource(&FChannel) != 0) return ::testing::AssertionFailure() << "the channel is not the first";
    FMixer.SetVolumeResolution(128);
    FMixer.SetCrossfaderResolution(128);
    FMixer.SetCrossfaderCurve(50);
    FMixer.SetCrossfaderSide(1, 0);
    FMixer.SetChannelVolume(0, 127);
    FMixer.SetCrossfader(0);
    return ::testing::AssertionSuccess();
  }

  CSoundSource& Deck() { return FDeck; }
  CQVAudioMixer& Mixer() { return FMixer; }

 private:
  CSoundSource FDeck;
  CQVMixerChannel FChannel;
  CQVAudioMixer FMixer;
};

}  // namespace audiotest
