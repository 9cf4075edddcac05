/*
 * Collects problem texts in one locked list until a caller takes them all and shows them as a
 * single message. Noting appends and raises a flag; taking swaps the list out and lowers the flag
 * under the same lock, so a line lands wholly before or after a take. The dialog opens with the
 * lock released, so other threads can go on noting.
 */
#include "common/QVFileNotices.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

#include "common/QVDialogGateway.h"
#include "common/FileNoticeTexts.h"

namespace {

constexpr std::size_t kMostLinesShown = 25;

std::mutex g_noticesLock;
std::vector<wxString> g_lines;
// Follows whether g_lines holds anything, so that the per-tick query needs no lock.
std::atomic<bool> g_any{false};

}  // namespace

void NoteFileProblem(const wxString& text) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> hold(g_noticesLock);
  g_lines.push_back(text);
  g_any.store(true);
}

int HasFileProblems() { return g_any.load() ? 1 : 0; }

std::vector<wxString> TakeFileProblems() {
  std::vector<wxString> lines;
  std::lock_guard<std::mutex> hold(g_noticesLock);
  lines.swap(g_lines);
  g_any.store(false);
  return lines;
}

wxString TakeFileProblemsText(const wxString& heading) {
  const std::vector<wxString> lines = TakeFileProblems();
  if (lines.empty()) return wxString();
  // A full disk can fail a save per song at shutdown: the first lines stand
  // for the rest, and a line noted twice is shown once.
  wxString message = heading;
  std::vector<wxString> shown;
  for (const wxString& line : lines) {
    if (std::find(shown.begin(), shown.end(), line) != shown.end()) continue;
    shown.push_back(line);
    // Lines past the limit are still collected to be counted: 30 different lines show 25 and
    // report 5.
    if (shown.size() > kMostLinesShown) continue;
    if (!message.empty()) message += "\n\n";
    message += line;
  }
  if (shown.size() > kMostLinesShown)
    message += "\n\n" + FormatFileNotice(TQVFileNoticeText::kMoreNotices,
                                          {wxString::Format("%zu", shown.size() - kMostLinesShown)});
  return message;
}

int ShowFileProblems(const wxString& heading, const wxString& caption) {
  const wxString message = TakeFileProblemsText(heading);
  if (message.empty()) return 0;
  GetDialogGateway().Message(message, caption);
  return 1;
}
