#include "common/FileNoticeTexts.h"

#include <cstring>
#include <mutex>

#include "common/LanguageTexts.h"

namespace {

constexpr int kTextCount = static_cast<int>(TQVFileNoticeText::kCount);

struct TNoticeText {
  const char* name;
  const char* english;
};

// One per TQVFileNoticeText, in its order. scripts/gen-english-language.py
// copies these into the English language file.
const TNoticeText kTexts[kTextCount] = {
    {"txt_files_not_read", "Some of your files could not be read as they were:"},
    {"txt_files_not_saved", "Some files could not be saved:"},
    {"txt_file_left_as_is", "'%s' could not be read. It was left as it is."},
    {"txt_file_not_set_aside", "'%s' could not be read, nor be set aside."},
    {"txt_file_set_aside", "'%s' could not be read. It was set aside as '%s'."},
    {"txt_file_not_saved", "'%s' could not be saved (%s). The previous file was kept."},
    {"txt_database_restored", "The song database was restored from its backup '%s' (%d songs)."},
    {"txt_lists_rebuilt",
     "The lists were rebuilt from their files: %d playlists, the Automix list and the history. "
     "Their column settings are back to the defaults."},
    {"txt_sample_kept", "Sampler pad %d: '%s' could not be loaded. The pad keeps it for when the file is back."},
    {"txt_skin_replaced", "The skin '%s' could not be loaded. The default skin is used instead."},
    {"txt_more_notices", "... and %d more."},
};

std::mutex g_lock;
wxString g_texts[kTextCount];
bool g_set[kTextCount] = {};

int Index(TQVFileNoticeText which) {
  const int i = static_cast<int>(which);
  return i >= 0 && i < kTextCount ? i : -1;
}

}  // namespace

wxString GetFileNoticeText(TQVFileNoticeText which) {
  const int i = Index(which);
  if (i < 0) return wxString();
  std::lock_guard<std::mutex> hold(g_lock);
  return g_set[i] ? g_texts[i] : wxString::FromUTF8(kTexts[i].english);
}

wxString FormatFileNotice(TQVFileNoticeText which, const std::vector<wxString>& values) {
  return FillLanguageText(GetFileNoticeText(which), values);
}

int SetFileNoticeText(const char* name, const wxString& text) {
  if (!name) return 0;
  for (int i = 0; i < kTextCount; ++i) {
    if (std::strcmp(kTexts[i].name, name) != 0) continue;
    std::lock_guard<std::mutex> hold(g_lock);
    g_texts[i] = text;
    g_set[i] = !text.empty();
    return 1;
  }
  return 0;
}

void ResetFileNoticeTexts() {
  std::lock_guard<std::mutex> hold(g_lock);
  for (int i = 0; i < kTextCount; ++i) {
    g_texts[i].clear();
    g_set[i] = false;
  }
}

const char* GetFileNoticeTextName(TQVFileNoticeText which) {
  const int i = Index(which);
  return i < 0 ? "" : kTexts[i].name;
}
