// The standard boxes go through the dialog gateway; none of them may block a
// test or a run without anyone to answer.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/timer.h>

#include <chrono>
#include <string>

#include "common/LanguageTexts.h"
#include "common/QVDialogGateway.h"
#include "skin/windows/ChoiceDialogLayout.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/StandardDialogs.h"
#include "skin/windows/ToolkitDialogGateway.h"
#include "support/AnsweringDialogGateway.h"
#include "support/BoxWatcher.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

using hmtest::AnsweringDialogGateway;
using hmtest::WxAppTest;

namespace {

// The lookup is a plain function without arguments, so the window it returns has to sit in a
// global.
wxWindow* g_mainWindow = nullptr;
wxWindow* TestMainWindow() { return g_mainWindow; }

}  // namespace

TEST_F(WxAppTest, StandardBoxesReachTheGatewayWithTheProductNameAsDefaultCaption) {
  // Creating this object is enough to receive the boxes, so it has to exist before the first one
  // is asked for.
  AnsweringDialogGateway gateway;
  auto* mainWindow = new wxFrame(nullptr, wxID_ANY, "main");
  g_mainWindow = mainWindow;
  SetMainWindowLookup(TestMainWindow);

  gateway.FConfirmAnswer = 1;
  EXPECT_EQ(ShowConfirmDialog("Clear the list?", ""), 1);
  gateway.FConfirmAnswer = 0;
  EXPECT_EQ(ShowConfirmDialog("Delete?", "Playlists"), 0);
  gateway.FTextAnswer = "Party";
  EXPECT_EQ(ShowTextEntryDialog("Name", "New list", "", nullptr, 0, 0, 1), "Party");
  ShowMessageBox("Saved", "Info");
  // The lookup is taken back before the window goes, so that no later box gets a destroyed parent.
  SetMainWindowLookup(nullptr);
  mainWindow->Destroy();

  ASSERT_EQ(gateway.FCalls.size(), 4u);
  EXPECT_EQ(gateway.FCalls[0].caption, kProductName);
  EXPECT_EQ(gateway.FCalls[0].message, "Clear the list?");
  // Only the address is compared, so it does not matter that the window has already been told to
  // destroy itself.
  EXPECT_EQ(gateway.FCalls[0].parent, mainWindow);  // over the main window
  EXPECT_EQ(gateway.FCalls[1].caption, "Playlists");
  EXPECT_EQ(gateway.FCalls[2].kind, AnsweringDialogGateway::Kind::TextEntry);
  EXPECT_EQ(gateway.FCalls[3].kind, AnsweringDialogGateway::Kind::Message);
  EXPECT_EQ(gateway.FCalls[3].caption, "Info");
}

TEST(StandardDialogs, WithoutAnInstalledGatewayBoxesAreLoggedAndDeclined) {
  hmtest::LogCapture log;
  EXPECT_EQ(ShowConfirmDialog("Quit now?", ""), 0);
  // Declined means an empty text, not the default offered to the user, so a caller cannot mistake
  // it for an entry.
  EXPECT_EQ(ShowTextEntryDialog("Name", "New list", "default", nullptr, 0, 0, 1), "");
  ShowMessageBox("Disk full", "Recorder");
  // The log line is caption, colon and message, with the product name standing in for the empty
  // caption.
  EXPECT_TRUE(log.Contains("Vorlentix: Quit now?"));
  EXPECT_TRUE(log.Contains("Recorder: Disk full"));
}

namespace {

// Answers the toolkit's boxes the way a user would, without showing them,
// and records what they showed.
class DialogAnswerer : public wxModalDialogHook {
 public:
  // The hook is active exactly as long as the object lives, so a dialog opened after its scope is
  // really shown again.
  DialogAnswerer() { Register(); }
  ~DialogAnswerer() override { Unregister(); }

  wxString FTyped;
  wxString FCaption, FOkLabel, FCancelLabel;

 protected:
  // The toolkit calls this before a modal dialog appears. Returning anything other than wxID_NONE
  // skips showing it and becomes the result of ShowModal, so the labels must already be final at
  // this point.
  int Enter(wxDialog* dialog) override {
    FCaption = dialog->GetTitle();
    if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog)) {
      auto label = [entry](int id) {
        // A missing button gives "(none)" instead of a null access, and the label comparison then
        // fails with a readable text.
        auto* button = dynamic_cast<wxButton*>(entry->FindWindow(id));
        return button ? button->GetLabel() : wxString("(none)");
      };
      FOkLabel = label(wxID_OK);
      FCancelLabel = label(wxID_CANCEL);
      // The text has to be in the field before OK is returned, since the caller reads it from the
      // dialog afterwards.
      entry->SetValue(FTyped);
      return wxID_OK;
    }
    // A message box may be drawn by the platform and have no button windows to search for, so it
    // is asked for its labels directly.
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      FOkLabel = box->GetOKLabel();
      FCancelLabel = box->GetCancelLabel();
      return wxID_OK;
    }
    // Dialogs of other kinds are cancelled, so that they cannot wait for a user.
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// Answers a pick dialog: notes what it shows, picks FPick and ends with FEnd.
class ChoiceAnswerer : public wxModalDialogHook {
 public:
  ChoiceAnswerer() { Register(); }
  ~ChoiceAnswerer() override { Unregister(); }

  int FPick = 0;
  int FEnd = wxID_OK;
  wxString FCaption, FShown, FOkLabel;
  // Starts at -2 because -1 is what a choice without a selection reports. A value of -2 therefore
  // means that the hook never got as far as reading one.
  int FPreselected = -2;

 protected:
  int Enter(wxDialog* dialog) override {
    FCaption = dialog->GetTitle();
    auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(kChoiceDialogChoiceId));
    auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow(kChoiceDialogOkId));
    // If an expected part is missing the dialog is cancelled, and the test sees -1 instead of its
    // pick.
    if (!choice || !ok || choice->GetName() != "choice") return wxID_CANCEL;
    FOkLabel = ok->GetLabel();
    FPreselected = choice->GetSelection();
    FShown.clear();
    for (unsigned i = 0; i < choice->GetCount(); ++i) FShown += (i ? "|" : "") + choice->GetString(i);
    // The pick is made even when FEnd is a cancel, so a test can check that a cancelled selection
    // is not returned.
    choice->SetSelection(FPick);
    return FEnd;
  }
  void Exit(wxDialog*) override {}
};

}  // namespace

TEST_F(WxAppTest, ToolkitChoiceShowsTheEntriesAndReturnsThePick) {
  QVToolkitDialogGateway toolkit;
  wxArrayString entries;
  entries.push_back("Whole");
  entries.push_back("First");
  entries.push_back("Second");
  ChoiceAnswerer answerer;
  // The pick differs from the preselected entry 1, so returning the preselection unchanged would
  // not pass.
  answerer.FPick = 2;
  EXPECT_EQ(toolkit.Choice("Pick", entries, 1), 2);
  EXPECT_EQ(answerer.FCaption, "Pick");
  EXPECT_EQ(answerer.FShown, "Whole|First|Second");
  EXPECT_EQ(answerer.FPreselected, 1);
  EXPECT_EQ(answerer.FOkLabel, "OK");
  answerer.FEnd = wxID_CANCEL;
  EXPECT_EQ(toolkit.Choice("Pick", entries, 0), -1);
}

TEST_F(WxAppTest, ToolkitGatewayLocalizesButtonsAndReturnsTheAnswer) {
  InstallSkinLanguageVocabulary();
  hmtest::TempFolder dir;
  const auto file = dir / "german.xml";
  hmtest::TempFolder::WriteFile(
      file,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<languagestrings language=\"german\" locale=\"Deutsch\" targetversion=\"700\">\n"
      "\t<string action=\"txt_ok\" value=\"Gut\" />\n"
      "\t<string action=\"txt_cancel\" value=\"Abbruch\" />\n"
      "</languagestrings>\n");
  // If the file did not load, the label checks below would say nothing, so the test ends here.
  ASSERT_EQ(LoadLanguageFile(wxString::FromUTF8(file.c_str())), 1);

  // A dialog of our own: labelled buttons, a button without a language text,
  // no Yes button at all.
  wxDialog own(nullptr, wxID_ANY, "own");
  auto* ok = new wxButton(&own, wxID_OK, "OK");
  auto* no = new wxButton(&own, wxID_NO, "No");
  // This runs on a dialog without a Yes button, which has to be passed over without harm.
  LocalizeDialogButtons(&own);
  EXPECT_EQ(ok->GetLabel(), "Gut");
  EXPECT_EQ(no->GetLabel(), "No");  // the file gives no "txt_no": the label stays

  QVToolkitDialogGateway toolkit;
  // The toolkit gateway is a local object, so the previous one is kept and put back at the end.
  // Otherwise later boxes would reach a destroyed gateway.
  QVDialogGateway* const previous = SetDialogGateway(&toolkit);
  DialogAnswerer answerer;
  answerer.FTyped = "Warm-up";
  EXPECT_EQ(ShowTextEntryDialog("Name", "New list", "", nullptr, 10, 10, 1), "Warm-up");
  EXPECT_EQ(answerer.FCaption, "New list");
  EXPECT_EQ(answerer.FOkLabel, "Gut");
  EXPECT_EQ(answerer.FCancelLabel, "Abbruch");

  EXPECT_EQ(ShowConfirmDialog("Clear the list?", ""), 1);
  EXPECT_EQ(answerer.FOkLabel, "Gut");
  EXPECT_EQ(answerer.FCancelLabel, "Abbruch");
  SetDialogGateway(previous);
}

TEST_F(WxAppTest, ToolkitBoxesEndAtOnceOnATerminationSignal) {
  QVToolkitDialogGateway toolkit;
  // The abandoned state outlasts a single box and test. It is cleared here for a known start and
  // again at the end, or later toolkit boxes would be declined unseen.
  ResetDialogsAbandoned();
  // The signal arrives while a box is really open, waiting for a user.
  wxTimer signal;
  // Message blocks in its own event loop, and that loop delivers the timer event. This is how the
  // call can come while the box is waiting.
  signal.Bind(wxEVT_TIMER, [](wxTimerEvent&) { AbandonDialogs(); });
  signal.StartOnce(300);
  const auto start = std::chrono::steady_clock::now();
  toolkit.Message("Some files could not be saved", "Closing");
  // The limit is generous compared with the 300 milliseconds of the timer, so a slow machine does
  // not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(DialogsAbandoned(), 1);
  // Later boxes answer "cancel" without being shown.
  ChoiceAnswerer answerer;
  wxArrayString entries;
  entries.push_back("Only");
  EXPECT_EQ(toolkit.Confirm("Quit?", "Quit", nullptr), 0);
  EXPECT_EQ(toolkit.TextEntry("Name", "New list", "x", nullptr, 0, 0, 1), "");
  EXPECT_EQ(toolkit.Choice("Pick", entries, 0), -1);
  // The caption is still empty, so no dialog got as far as the hook: the three answers were given
  // without opening one.
  EXPECT_EQ(answerer.FCaption, "");
  ResetDialogsAbandoned();
}

// A message longer than the screen (many files named by long paths) stays on
// the screen: its lines wrap, it scrolls, and its OK button can be reached.
TEST_F(WxAppTest, ToolkitMessageLongerThanTheScreenStaysOnIt) {
  QVToolkitDialogGateway toolkit;
  hmtest::BoxWatcher watcher;
  wxString message = "Some of your files could not be read as they were:";
  // Each of the 25 paragraphs has a folder name of 150 letters without a blank, so both the width
  // and the height of the text are put to the test.
  for (int i = 0; i < 25; ++i)
    message += wxString::Format("\n\n'/home/dj/Documents/%s/list %d.zrl' could not be read.", wxString('x', 150), i);
  toolkit.Message(message, "Files");
  // Exactly one box must have been seen before its measurements are read.
  ASSERT_EQ(watcher.FBoxes.size(), 1u);
  const hmtest::BoxWatcher::Box& box = watcher.FBoxes[0];
  EXPECT_TRUE(wxDisplay(0u).GetGeometry().Contains(box.rect))
      << box.rect.x << "," << box.rect.y << " " << box.rect.width << "x" << box.rect.height;
  EXPECT_TRUE(box.textsWhole);
  EXPECT_TRUE(box.buttonsInside);
  // Number 24 is the last entry, so finding it shows that the text was not cut off at the end to
  // make it fit.
  EXPECT_NE(box.texts.Find(wxString::Format("'/home/dj/Documents/%s/list 24.zrl'", wxString('x', 150))), wxNOT_FOUND);
}
