/*
 * Connects the skin's name lookups with the language texts, after checking at compile time that
 * both sides have equally many entries.
 */
#include "skin/vocabulary/LanguageVocabulary.h"

#include <wx/string.h>

#include "common/LanguageTexts.h"
#include "skin/vocabulary/SkinActions.h"

static_assert(kTextIdCount == kLanguageTextCount, "one language text per text id");
static_assert(kSkinActionCount == kLanguageActionCount, "one label and hint per action");

void InstallSkinLanguageVocabulary() { SetLanguageVocabulary(GetTextIdByName, GetActionIdByName); }

// An unknown, empty or null name is passed on as id -1.
wxString GetLanguageTextByName(const char* name) { return GetLanguageText(GetTextIdByName(name)); }
