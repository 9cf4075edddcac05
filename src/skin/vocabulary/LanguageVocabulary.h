#pragma once
// Hands the skin's names of texts and actions to the language files of the
// common layer. Called once at start-up, before the first language file is
// read.
void InstallSkinLanguageVocabulary();

class wxString;

// The language text named name ("txt_..."); empty for an unknown name.
wxString GetLanguageTextByName(const char* name);
