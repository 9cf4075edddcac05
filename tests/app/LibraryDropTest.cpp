// Drops on the deck controls: every deck control of the drop rows gets a
// target for its own deck once both wiring passes ran.
#include <gtest/gtest.h>

#include "AppHandlerFixture.h"
#include "app/ControlWiringRows.h"
#include "app/LibraryHandlers.h"
#include "app/SkinControlAccess.h"
#include "audio/SoundSource.h"
#include "library/CQVDropTarget.h"
#include "skin/QVCustomControl.h"

namespace {

class LibraryDropTest : public hmtest::AppHandlerFixture {};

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

}  // namespace
