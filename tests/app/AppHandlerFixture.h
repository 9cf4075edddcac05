#pragma once
// Fixture for tests of the application's control handlers: a hidden main
// window holding every skin control (the control table filled as at
// start-up), and on request four decks reading generated songs (no threads:
// the test drives the loader) and a mixer with them as channels 0 to 3.
// Every global slot it fills is cleared again on tear-down.
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

class QVMainWindow;
class CSoundSource;

namespace hmtest {

class AppHandlerFixture : public WxAppTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates g_decks[0..3] over generated songs of lengthFrames frames each
  // (a negative length: a song that does not open) and g_mixer with the
  // decks as its first four sources.
  void CreateDecksAndMixer(int lengthFrames);
  // Requests a load on the deck and runs its loader until the song is open
  // (or the load failed). Returns the deck's load state afterwards.
  int LoadAndSettle(int deck, const char* path = "/generated/song.wav");

  QVMainWindow* FMain = nullptr;
  TempFolder FData;
};

}  // namespace hmtest
