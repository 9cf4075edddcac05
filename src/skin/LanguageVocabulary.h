#pragma once
// Hands the skin's names of texts and actions to the language files of the
// common layer. Called once at start-up, before the first language file is
// read.
void InstallSkinLanguageVocabulary();
