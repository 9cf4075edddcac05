// The open and save dialogs are modal; a modal-dialog hook answers them as a
// user would, without showing anything.
#include <wx/filedlg.h>
#include <wx/modalhook.h>

#include "common/QVFileSystem.h"
#include "support/WxTestApp.h"

using hmtest::WxAppTest;

namespace {

// Cancels every file dialog and records how it was set up. (The native
// dialog cannot be given a chosen path without being shown.)
class FileDialogCanceller : public wxModalDialogHook {
 public:
  FileDialogCanceller() { Register(); }
  ~FileDialogCanceller() override { Unregister(); }

  wxString FTitle;
  wxString FWildcard;
  long FStyle = 0;

 protected:
  int Enter(wxDialog* dialog) override {
    auto* files = wxDynamicCast(dialog, wxFileDialog);
    if (!files) return wxID_NONE;
    FTitle = files->GetMessage();  // the title the dialog was created with
    FWildcard = files->GetWildcard();
    FStyle = files->GetWindowStyleFlag();
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

}  // namespace

TEST_F(WxAppTest, FileDialogsAreSetUpAndGiveZeroWhenCancelled) {
  struct Case {
    bool save;
    const char* title;
    long style;
  } cases[] = {
      {false, "Load", wxFD_OPEN | wxFD_FILE_MUST_EXIST},
      {true, "Save", wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
  };
  for (const auto& c : cases) {
    FileDialogCanceller canceller;
    wxString path = "unchanged";
    const int result = c.save ? QVFileSystem::ChooseFileToSave(path, nullptr)
                              : QVFileSystem::ChooseFileToLoad(path, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(canceller.FTitle, c.title);
    EXPECT_EQ(canceller.FWildcard, "All|*");
    EXPECT_EQ(canceller.FStyle & c.style, c.style);
  }
}
