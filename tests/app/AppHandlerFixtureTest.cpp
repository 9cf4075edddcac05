// The handler fixture itself: controls reachable by action name, decks that
// load a generated song.
#include <gtest/gtest.h>

#include "AppHandlerFixture.h"
#include "app/core/SkinControlAccess.h"
#include "audio/deck/SoundSource.h"
#include "skin/controls/CQVButton.h"

namespace {

class AppHandlerFixtureTest : public hmtest::AppHandlerFixture {};

TEST_F(AppHandlerFixtureTest, ControlsByNameAndDecksLoad) {
  EXPECT_NE(FindSkinControlAs<CQVButton>("deck_play_pause", 2), nullptr);
  EXPECT_EQ(FindSkinControl("deck_play_pause", -1), nullptr);
  EXPECT_EQ(FindSkinControl("no_such_action", 0), nullptr);
  EXPECT_EQ(FindSkinControl("deck_play_pause", 4), nullptr);
  CreateDecksAndMixer(44100 * 3);
  LoadAndSettle(1);
  EXPECT_TRUE(g_decks[1]->IsLoaded());
  EXPECT_EQ(g_decks[1]->GetLength(), 44100 * 3);
}

}  // namespace
