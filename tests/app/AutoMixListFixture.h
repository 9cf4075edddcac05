#pragma once
// The handler fixture with the real playlist and browser controls (and the
// language texts their menus need), for the automix and analysis tests.
#include <gtest/gtest.h>

#include "AppHandlerFixture.h"
#include "common/LanguageTexts.h"
#include "library/LibraryControls.h"
#include "skin/vocabulary/LanguageVocabulary.h"

namespace hmtest {

class AutoMixListFixture : public AppHandlerFixture {
 protected:
  void SetUp() override {
    InstallSkinLanguageVocabulary();
    ASSERT_EQ(LoadLanguageFile(HM_SOURCE_DIR "/languages/english.xml"), 1);
    RegisterLibraryControls();
    AppHandlerFixture::SetUp();
  }
};

}  // namespace hmtest
