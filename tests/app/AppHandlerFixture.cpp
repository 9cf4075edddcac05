/*
 * Builds and dismantles the global window, decks and mixer that handler tests work on. Loading
 * runs on the test's own thread by ticking the deck's loader.
 */
#include "AppHandlerFixture.h"

#include <memory>

#include "app/core/AppGlobals.h"
#include "audio/mixer/CQVAudioMixer.h"
#include "audio/FakeDeckReader.h"
#include "audio/deck/SoundSource.h"
#include "skin/loading/QVMainWindow.h"

namespace hmtest {

void AppHandlerFixture::SetUp() {
  WxAppTest::SetUp();
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  g_mainWindow = FMain;
}

void AppHandlerFixture::TearDown() {
  // The mixer goes before the decks, because they are its sources.
  if (g_mixer) g_mixer->RemoveAllChannels();
  delete g_mixer;
  g_mixer = nullptr;
  for (auto& deck : g_decks) {
    delete deck;
    deck = nullptr;
  }
  // The global is cleared first, so nothing reaches the window through it during deletion.
  g_mainWindow = nullptr;
  delete FMain;
  FMain = nullptr;
  ProcessEvents();
}

void AppHandlerFixture::CreateDecksAndMixer(int lengthFrames) {
  const wxString folder = wxString::FromUTF8(FData.Path()) + "/";
  g_mixer = new CQVAudioMixer(22050);
  for (int d = 0; d < kDeckCount; ++d) {
    g_decks[d] = new CSoundSource(d, folder, std::make_unique<decktest::FakeDeckReader>(lengthFrames), 0);
    g_mixer->AddSource(g_decks[d]);
  }
}

int AppHandlerFixture::LoadAndSettle(int deck, const char* path) {
  CSoundSource* source = g_decks[deck];
  if (!source) return 0;
  source->LoadSong(wxString::FromUTF8(path), 0, nullptr, 0);
  // At most 64 ticks, so a song that never opens cannot hang the test; a failed load ends sooner.
  for (int pass = 0; pass < 64 && !source->IsLoaded(); ++pass) {
    source->LoaderTick();
    if (source->FLoadState.load() & kDeckLoadFailed) break;
  }
  return source->FLoadState.load();
}

}  // namespace hmtest
