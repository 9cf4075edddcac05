// Drops on the deck controls: every deck control of the drop rows gets a
// target for its own deck once both wiring passes ran, and what is dropped
// there loads into that deck.
#include <gtest/gtest.h>
#include <wx/ffile.h>

#include <vector>

#include "app/AppHandlerFixture.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/deck/SoundSource.h"
#include "library/CQVDropTarget.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/windows/QVCustomControl.h"

namespace {

class LibraryDropTest : public hmtest::AppHandlerFixture {
 protected:
  // Runs the deck's loader until the requested song is open; its path then.
  static wxString Settle(int deck) {
    CSoundSource* source = g_decks[deck];
    for (int pass = 0; pass < 64 && (source->IsLoadPending() || !source->IsLoaded()); ++pass) source->LoaderTick();
    return source->GetFilePath();
  }
};

CQVDropTarget* DeckTarget(const char* action, int deck) {
  QVCustomControl* control = FindSkinControl(action, deck);
  return control ? dynamic_cast<CQVDropTarget*>(control->GetDropTarget()) : nullptr;
}

TEST_F(LibraryDropTest, EveryDeckDropControlGetsATargetForItsDeck) {
  const char* const actions[] = {"deck_songname", "deck_artistname", "deck_titlename", "sd_deck",
                                 "sd_deck_alt",   "deck_wheel",      "dz_deck",        "deck_pos",
                                 "deck_playlive", "deck_jw"};
  WireLibraryRows(kWiringFirstPass);
  EXPECT_EQ(DeckTarget("deck_jw", 0), nullptr);  // the jog slider waits for the lists
  WireLibraryRows(kWiringAfterLists);
  EXPECT_EQ(FindSkinControlAs<CQVStaticText>("deck_artistname", 3)->GetText(), "");
  for (int deck = 0; deck < kDeckCount; ++deck) {
    for (const char* action : actions) {
      SCOPED_TRACE(testing::Message() << action << " deck " << deck);
      CQVDropTarget* target = DeckTarget(action, deck);
      ASSERT_NE(target, nullptr);
      EXPECT_EQ(target->FId, deck);
      EXPECT_NE(target->FElementCallback, nullptr);
      EXPECT_NE(target->FFilesCallback, nullptr);
    }
  }
}

// Hands names to the target as a drop of files from outside would.
void DropFiles(CQVDropTarget* target, const std::vector<wxString>& names) {
  wxFileDataObject files;
  for (const wxString& name : names) files.AddFile(name);
  std::vector<char> buffer(files.GetDataSize());
  ASSERT_TRUE(files.GetDataHere(buffer.data()));
  ASSERT_TRUE(target->Data()->SetData(wxDataFormat(wxDF_FILENAME), buffer.size(), buffer.data()));
  target->Deliver(1, 1, wxDragCopy);
}

TEST_F(LibraryDropTest, OnlyTheFirstExistingDroppedFileLoads) {
  CreateDecksAndMixer(44100 * 3);
  WireLibraryRows(kWiringFirstPass);
  const wxString folder = wxString::FromUTF8(FData.Path());
  const wxString third = folder + "/third.wav";
  const wxString fourth = folder + "/fourth.wav";
  for (const wxString& path : {third, fourth}) wxFFile(path, "w").Write("x");
  // A folder is no file either.
  DropFiles(DeckTarget("sd_deck", 2), {folder + "/first.wav", folder, third, fourth});
  EXPECT_EQ(Settle(2), third);

  DropFiles(DeckTarget("deck_songname", 1), {folder + "/missing.wav"});
  EXPECT_FALSE(g_decks[1]->IsLoadPending());
  EXPECT_EQ(Settle(1), wxString());
}

TEST_F(LibraryDropTest, ADroppedListElementLoadsItsFile) {
  CreateDecksAndMixer(44100 * 3);
  const wxString song = wxString::FromUTF8(FData / "row.wav");
  wxFFile(song, "w").Write("x");
  TQVListElement row;
  row.SetText(kColumnFileName, song);
  OnDeckElementDropped(nullptr, 0);
  EXPECT_FALSE(g_decks[0]->IsLoadPending());
  OnDeckElementDropped(&row, 3);
  EXPECT_EQ(Settle(3), song);
}

}  // namespace
