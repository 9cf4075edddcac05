#pragma once
// The texts the user interface shows in the user's language: the interface
// texts by text id, and the label and hint (tool tip) of every skin action by
// action id, all read from one language file (XML, root "languagestrings").
// Also the list of language files a folder offers. Before a file is loaded
// every text is empty. GUI thread only; the tables take no lock.
#include <vector>

class wxString;
class wxChoice;

constexpr int kLanguageTextCount = 246;    // text ids 0..245; 0 has no text
constexpr int kLanguageActionCount = 424;  // action ids 0..423; 0 has no text
constexpr int kMaxLanguageFiles = 32;
// The program versions a language file may be written for.
constexpr int kLanguageOldestVersion = 220;
constexpr int kLanguageNewestVersion = 700;

// Language files name texts and actions by the names of the skin vocabulary,
// which lives in a later layer: it installs these look-ups at start-up.
// textIdByName gives -1 for an unknown name, actionIdByName 0.
using LanguageNameLookup = int (*)(const char* name);
void SetLanguageVocabulary(LanguageNameLookup textIdByName, LanguageNameLookup actionIdByName);

// Lists the "*.xml" files of folder (by name, ignoring case) that are
// language files for a supported version, at most kMaxLanguageFiles. When
// choice is given its items become "locale (language)" and the English file,
// or else the first, is selected. A folder that is missing or cannot be read
// leaves the list and the choice as they were.
void ScanLanguageFiles(const wxString& folder, wxChoice* choice);
// 1 when path is a language file for a supported version. Otherwise 0; the
// reason is logged (nothing for a missing file), and with deleteWhenInvalid
// the file is removed.
int CheckLanguageFile(const wxString& path, int deleteWhenInvalid);
// Applies every "string", "label" and "hint" element of the file to the
// tables (a "string" named after a file notice text to that text,
// FileNoticeTexts); names outside the vocabulary, id 0 and elements without
// a value change nothing. 1 when the file was read; 0, with the tables unchanged, when
// it is missing, does not parse or is not a language file.
int LoadLanguageFile(const wxString& path);

// Copies; empty for an id out of range.
wxString GetLanguageText(int id);
wxString GetActionLabel(int id);
wxString GetActionHint(int id);
// The path of entry i of the last scan; empty for i out of range.
wxString GetLanguageFilePath(int i);

// A language text with printf-style conversions (%c, %d, %i, %s): each takes
// the next of values, "%%" becomes "%", and nothing else is interpreted (the
// text comes from a language file, so it is never used as a format). A
// conversion left without a value stays as it is. Any thread.
wxString FillLanguageText(const wxString& text, const std::vector<wxString>& values);
