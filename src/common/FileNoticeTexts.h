#pragma once
// The texts of the notices about the user's files (QVFileNotices) in the
// user's language. A language file gives each as a "string" element under its
// name (LoadLanguageFile hands them here); a file that gives none, as every
// file written before these texts existed, leaves the English text, so a
// notice never comes out empty. A text's "%s" and "%d" take the values in
// turn (FillLanguageText).
//
// Threads: notices are noted wherever files are read and written (start-up
// loaders, shutdown saves, worker threads) while a language file may be read
// on the GUI thread, so the table has its own lock; every call from any
// thread.
#include <wx/string.h>

#include <vector>

enum class TQVFileNoticeText {
  kFilesNotRead,      // heading of the message at the end of start-up
  kFilesNotSaved,     // heading of the message at the end of shutdown
  kReadLeftAsIs,      // a file outside the data folder that does not read
  kReadNotSetAside,   // a damaged file that could not be renamed
  kReadSetAside,      // a damaged file renamed: its path, its new path
  kNotSaved,          // a failed save: the path, the reason
  kDatabaseRestored,  // the backup's path, its number of songs
  kListsRebuilt,      // the number of playlists
  kSampleKept,        // the pad, the sample's path
  kSkinReplaced,      // the skin's path
  kMoreNotices,       // the number of lines left out of a long message
  kCount
};

// The text in the current language.
wxString GetFileNoticeText(TQVFileNoticeText which);
// That text with its conversions filled by values, in turn.
wxString FormatFileNotice(TQVFileNoticeText which, const std::vector<wxString>& values);
// Sets the text named name; 0 when no notice text has that name.
int SetFileNoticeText(const char* name, const wxString& text);
// Every text back to English.
void ResetFileNoticeTexts();
// The name of a text ("txt_..."), as language files give it.
const char* GetFileNoticeTextName(TQVFileNoticeText which);
