// The options dialog's bindings over real toolkit controls: user events write
// the store marked as coming from the dialog, stored values reach the
// controls without raising an event, and closing saves a dirty store only.
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/slider.h>

#include <string>
#include <vector>

#include "common/QVPreferences.h"
#include "common/QVPreferencesDialog.h"
#include "support/ControlEvents.h"
#include "support/TempFolder.h"
#include "support/WxTestApp.h"

namespace {

struct TChange {
  std::string name;
  int type;
  int intValue;
  std::string text;
  int notifyArg;
};

std::vector<TChange> g_changes;

int Record(QVPreferences*, const char* name, int type, int intValue, float, const char* text, int notifyArg) {
  g_changes.push_back({name, type, intValue, text, notifyArg});
  return 0;
}

std::vector<int> g_callbackIds;

int RecordButton(QVPreferencesDialog*, int id) {
  g_callbackIds.push_back(id);
  return 0;
}

class PreferencesDialogBindings : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    g_changes.clear();
    g_callbackIds.clear();
    FStore = new QVPreferences((FFolder / "preferences.xml").c_str(), &Record);
    FDialog = new QVPreferencesDialog(nullptr, wxID_ANY, "Preferences");
    FCheck = new wxCheckBox(FDialog, 20, "check");
    FSlider = new wxSlider(FDialog, 21, 5, 0, 100);
    const wxString items[] = {"First", "Second", "Third"};
    FIndexCombo = new wxComboBox(FDialog, 22, "", wxDefaultPosition, wxDefaultSize, 3, items, wxCB_READONLY);
    FTextCombo = new wxComboBox(FDialog, 23, "", wxDefaultPosition, wxDefaultSize, 3, items, wxCB_READONLY);
    FList = new wxListBox(FDialog, 24, wxDefaultPosition, wxDefaultSize, 3, items, wxLB_MULTIPLE);
    FDialog->BindControl("Check", 20, kBindCheckBox);
    FDialog->BindControl("Level", 21, kBindSlider);
    FDialog->BindControl("Index", 22, kBindComboIndex);
    FDialog->BindControl("Name", 23, kBindComboText);
    FDialog->SetPreferences(FStore);
  }
  void TearDown() override {
    FDialog->Destroy();
    ProcessEvents();
    delete FStore;
  }

  // Sends a command event as the control itself raises it.
  hmtest::TempFolder FFolder;
  QVPreferences* FStore = nullptr;
  QVPreferencesDialog* FDialog = nullptr;
  wxCheckBox* FCheck = nullptr;
  wxSlider* FSlider = nullptr;
  wxComboBox* FIndexCombo = nullptr;
  wxComboBox* FTextCombo = nullptr;
  wxListBox* FList = nullptr;
};

TEST_F(PreferencesDialogBindings, UserEventsWriteTheStoreFromTheDialog) {
  FCheck->SetValue(true);
  hmtest::SendControlEvent(FCheck, wxEVT_CHECKBOX);
  FSlider->SetValue(42);
  hmtest::SendControlEvent(FSlider, wxEVT_SLIDER);
  FIndexCombo->SetSelection(2);
  hmtest::SendControlEvent(FIndexCombo, wxEVT_COMBOBOX, 2);
  FTextCombo->SetSelection(1);
  hmtest::SendControlEvent(FTextCombo, wxEVT_COMBOBOX, 1);
  ASSERT_EQ(g_changes.size(), 4u);
  const struct {
    const char* name;
    int type;
    int intValue;
    const char* text;
  } expected[] = {{"Check", 1, 1, ""}, {"Level", 1, 42, ""}, {"Index", 1, 2, ""}, {"Name", 3, 0, "Second"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g_changes[i].name, expected[i].name);
    EXPECT_EQ(g_changes[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(g_changes[i].intValue, expected[i].intValue) << expected[i].name;
    EXPECT_EQ(g_changes[i].text, expected[i].text) << expected[i].name;
    EXPECT_EQ(g_changes[i].notifyArg, 1) << expected[i].name;
  }
  // A choice event is not what these read-only combo boxes raise: it writes
  // nothing.
  g_changes.clear();
  hmtest::SendControlEvent(FIndexCombo, wxEVT_CHOICE, 0);
  EXPECT_TRUE(g_changes.empty());
}

TEST_F(PreferencesDialogBindings, StoredValuesReachTheControlsWithoutAnEcho) {
  FStore->SetInt("Check", 1, 0, 0);
  FStore->SetInt("Level", 77, 0, 0);
  FStore->SetInt("Index", 1, 0, 0);
  FStore->SetString("Name", "tHIRD", 0, 0);
  g_changes.clear();
  FDialog->UpdateAllControls();
  ProcessEvents();
  EXPECT_TRUE(FCheck->GetValue());
  EXPECT_EQ(FSlider->GetValue(), 77);
  EXPECT_EQ(FIndexCombo->GetSelection(), 1);
  EXPECT_EQ(FTextCombo->GetSelection(), 2);  // text matched ignoring case
  // The toolkit's setters raise no control event, so nothing came back.
  EXPECT_TRUE(g_changes.empty());

  // A text no item carries and an index the list does not hold keep the
  // selection; a binding over an entry of another type leaves its control.
  FStore->SetString("Name", "Fourth", 0, 0);
  FStore->SetInt("Index", 7, 0, 0);
  FStore->SetString("Check", "text", 0, 0);
  FStore->SetString("Level", "text", 0, 0);
  FDialog->UpdateAllControls();
  EXPECT_EQ(FTextCombo->GetSelection(), 2);
  EXPECT_EQ(FIndexCombo->GetSelection(), 1);
  EXPECT_TRUE(FCheck->GetValue());
  EXPECT_EQ(FSlider->GetValue(), 77);
  // Clicking the box replaces the text entry with an integer.
  FCheck->SetValue(false);
  hmtest::SendControlEvent(FCheck, wxEVT_CHECKBOX);
  EXPECT_EQ(FStore->GetType("Check"), kPrefTypeInt);
}

TEST_F(PreferencesDialogBindings, SharedIdWritesTheFirstNameAndListsGoToTheCallback) {
  FDialog->BindControl("Another", 20, kBindCheckBox);  // "Another" < "Check"
  FCheck->SetValue(true);
  hmtest::SendControlEvent(FCheck, wxEVT_CHECKBOX);
  ASSERT_EQ(g_changes.size(), 1u);
  EXPECT_EQ(g_changes[0].name, "Another");

  // Without a callback a list selection does nothing and goes no further;
  // with one, the callback has it.
  EXPECT_TRUE(hmtest::SendControlEvent(FList, wxEVT_LISTBOX, 0));
  EXPECT_TRUE(g_callbackIds.empty());
  FDialog->SetCallback(&RecordButton);
  EXPECT_TRUE(hmtest::SendControlEvent(FList, wxEVT_LISTBOX, 0));
  EXPECT_EQ(g_callbackIds, std::vector<int>{24});
}

TEST_F(PreferencesDialogBindings, ClosingSavesOnlyADirtyStore) {
  const std::string path = FFolder / "preferences.xml";
  FDialog->Show();
  FDialog->Close();
  ProcessEvents();
  EXPECT_TRUE(hmtest::TempFolder::ReadFile(path).empty()) << "nothing changed, nothing written";
  EXPECT_FALSE(FDialog->IsShown());

  FStore->SetInt("Level", 3, 0, 0);
  FDialog->Show();
  FDialog->Close();
  ProcessEvents();
  EXPECT_NE(hmtest::TempFolder::ReadFile(path).find("name=\"Level\" value=\"3\""), std::string::npos);
  EXPECT_FALSE(FStore->IsDirty());
  EXPECT_FALSE(FDialog->IsShown());
}

}  // namespace
