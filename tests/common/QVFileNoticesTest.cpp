/*
 * Exercises a shared store of problem lines: NoteFileProblem fills it from any thread, and the
 * Take and Show functions return or display the lines and empty it. Since the store outlives a
 * test, both tests drain it first.
 */
#include "common/QVFileNotices.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/AnsweringDialogGateway.h"

namespace {

using hmtest::AnsweringDialogGateway;

TEST(QVFileNotices, OneMessageWithEachLineOnceAndTheRestCounted) {
  TakeFileProblems();
  AnsweringDialogGateway gateway;
  EXPECT_EQ(ShowFileProblems("Heading:", "Caption"), 0);  // nothing noted: no box
  EXPECT_TRUE(gateway.FCalls.empty());
  EXPECT_EQ(HasFileProblems(), 0);

  NoteFileProblem("'a' could not be saved.");
  // An empty line is not kept, and the repeated 'a' line is kept once, so the box shows two
  // entries.
  NoteFileProblem("");
  NoteFileProblem("'a' could not be saved.");
  NoteFileProblem("'b' could not be read.");
  EXPECT_EQ(HasFileProblems(), 1);
  EXPECT_EQ(ShowFileProblems("Heading:", "Caption"), 1);
  ASSERT_EQ(gateway.FCalls.size(), 1u);
  EXPECT_EQ(gateway.FCalls[0].kind, AnsweringDialogGateway::Kind::Message);
  EXPECT_EQ(gateway.FCalls[0].caption, "Caption");
  EXPECT_EQ(gateway.FCalls[0].message, "Heading:\n\n'a' could not be saved.\n\n'b' could not be read.");
  EXPECT_EQ(HasFileProblems(), 0);

  // A full disk at shutdown: one line per waveform file would make a box
  // taller than the screen.
  for (int i = 0; i < 40; ++i) NoteFileProblem(wxString::Format("'%d.zs2' could not be saved.", i));
  const wxString text = TakeFileProblemsText(wxString());
  EXPECT_TRUE(text.StartsWith("'0.zs2' could not be saved.\n\n'1.zs2'"));
  EXPECT_TRUE(text.Contains("'24.zs2'"));
  EXPECT_FALSE(text.Contains("'25.zs2'"));
  EXPECT_TRUE(text.EndsWith("\n\n... and 15 more."));
  // With nothing noted the result is empty, without even the heading.
  EXPECT_TRUE(TakeFileProblemsText("Heading:").empty());
}

// Loaders and savers note from their own threads while the GUI thread takes.
TEST(QVFileNotices, NotesFromManyThreadsAreAllKept) {
  TakeFileProblems();
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<wxString> taken;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      // Each text is unique, so dropping repeats cannot lower the expected 4 * 200 = 800.
      for (int i = 0; i < kEach; ++i) NoteFileProblem(wxString::Format("%d-%d", t, i));
    });
  for (int round = 0; round < 50; ++round)
    if (HasFileProblems())
      for (wxString& line : TakeFileProblems()) taken.push_back(line);
  for (auto& thread : threads) thread.join();
  // The rounds above may end before the writers do; after the joins this collects what is left.
  for (wxString& line : TakeFileProblems()) taken.push_back(line);
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
