#pragma once
// The active language: always "language.xml" in the Settings folder, a copy
// of one file of the install folder's "languages".

// 1 when a language file is loaded; 0 when the user cancelled the choice or
// the file did not load (the caller ends the process).
int SelectAndLoadLanguage();
