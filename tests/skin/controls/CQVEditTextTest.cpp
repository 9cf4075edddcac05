// Text entry control: the hosted field, its callbacks and key filtering, and
// the default skin's search field taking text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/controls/CQVEditText.h"
#include "skin/controls/MyTextCtrl.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/loading/SkinLoader.h"
#include "support/WxTestApp.h"

namespace {

// Texts from the callback in order of arrival; g_textUsers grows in step with it, one number per
// call.
std::vector<std::string> g_texts;
std::vector<int> g_textUsers;
void OnText(const char* text, int value, int user) {
  g_texts.emplace_back(text);
  // Packs two arguments into one number: value 0 with user 2 gives 2, and a value other than 0
  // would show up in the thousands.
  g_textUsers.push_back(value * 1000 + user);
}
std::vector<std::string> g_keys;
// Records the sum of the three arguments, so "enter -3" fits a call with -1 for each of them.
void OnEnter(int a, int b, int c) { g_keys.push_back("enter " + std::to_string(a + b + c)); }
void OnTab(int, int, int) { g_keys.push_back("tab"); }
void OnEscape(int, int, int) { g_keys.push_back("escape"); }
void OnKey(wxKeyEvent& event) { g_keys.push_back("key " + std::to_string(event.GetKeyCode())); }
CQVEditText* g_focusControl = nullptr;
std::vector<std::string> g_focus;
void OnFocus(int value, int user, int deck) {
  // Asks the control for its focus state during the callback, which shows whether that state
  // changes before or after the report.
  g_focus.push_back(std::to_string(value) + " " + std::to_string(user) + " " +
                    std::to_string(deck) + " had " + std::to_string(g_focusControl->HasFocus()));
}

// A character key on the field, as the toolkit delivers it. Returns whether
// the field's handlers consumed it; a key passed on is what the native field
// would insert, so a printable one is inserted here in its place.
bool Type(MyTextCtrl* field, int code) {
  wxKeyEvent event(wxEVT_CHAR);
  event.m_keyCode = code;
  // Codes from WXK_START upwards are keys without a character, such as the arrows, so they get
  // WXK_NONE and cannot be taken for text.
  event.m_uniChar = code < WXK_START ? static_cast<wxChar>(code) : static_cast<wxChar>(WXK_NONE);
  event.SetEventObject(field);
  const bool consumed = field->GetEventHandler()->ProcessEvent(event);
  // A synthetic event never reaches the native field, hence the insertion here. WriteText raises
  // the same text event as typing does, so the text callback runs and the maximum length still
  // applies. Control codes such as backspace are passed on but change nothing.
  if (!consumed && code >= 32 && code < 127) field->WriteText(wxString(static_cast<wxChar>(code)));
  return consumed;
}

// Hosts an edit control of deck 2 in a main window. The recording lists are globals and are
// emptied here, so that no test sees the calls of an earlier one.
class CQVEditTextTest : public hmtest::WxAppTest {
 protected:
  void SetUp() override {
    hmtest::WxAppTest::SetUp();
    g_texts.clear();
    g_textUsers.clear();
    g_keys.clear();
    g_focus.clear();
    FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
    FEdit = new CQVEditText(FMain, 12, 2);
    // OnFocus has no pointer to the control among its arguments, so it finds it through this
    // global, which must be set before a focus event is sent.
    g_focusControl = FEdit;
  }
  void TearDown() override {
    delete FMain;
    ProcessEvents();
  }
  MyTextCtrl* Field() { return FEdit->GetTextField(); }
  QVMainWindow* FMain = nullptr;
  CQVEditText* FEdit = nullptr;
};

TEST_F(CQVEditTextTest, LoadPlacesTheFieldAndTypingReportsEveryChange) {
  EXPECT_EQ(FEdit->GetText(), "string");
  ASSERT_NE(Field(), nullptr);
  EXPECT_FALSE(Field()->IsShown());
  QVAttributeBag bag;
  bag.SetInt("width", 120);
  bag.SetInt("height", 22);
  bag.SetInt("posx", 10);
  bag.SetInt("posy", 20);
  bag.SetString("backcolor", "#102030");
  bag.SetString("fontcolor", "#E0E0E0");
  bag.SetString("fontstyle", "BOLD");
  FEdit->LoadFromXml(&bag);
  EXPECT_TRUE(FEdit->IsShown());
  EXPECT_TRUE(Field()->IsShown());
  // The field fills the control from its own corner; posx and posy move the control within the
  // window, not the field within the control.
  EXPECT_EQ(Field()->GetRect(), wxRect(0, 0, 120, 22));
  EXPECT_EQ(FEdit->GetRect(), wxRect(10, 20, 120, 22));
  EXPECT_EQ(Field()->GetBackgroundColour(), wxColour(0x10, 0x20, 0x30));
  EXPECT_EQ(Field()->GetForegroundColour(), wxColour(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(Field()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(FEdit->GetText(), "string");  // a load keeps the text

  FEdit->SetTextCallback(OnText);
  FEdit->SetText("");
  // SetText reports through the callback just as typing does, so the entries left by the line
  // above have to go before the typed ones are counted.
  g_texts.clear();
  g_textUsers.clear();
  EXPECT_FALSE(Type(Field(), 'a'));
  EXPECT_FALSE(Type(Field(), 'b'));
  EXPECT_EQ(g_texts, (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(g_textUsers, (std::vector<int>{2, 2}));  // (text, 0, the deck)
  FEdit->SetText(wxString::FromUTF8("Müller"));
  ASSERT_EQ(g_texts.size(), 3u);
  EXPECT_EQ(g_texts[2], "Müller");
  EXPECT_EQ(FEdit->GetText(), wxString::FromUTF8("Müller"));
}

// A key that is not consumed goes on to the native field. Enter, tab and escape are therefore held
// back only once a callback is there to take them; before that they pass.
TEST_F(CQVEditTextTest, SpecialKeysAreConsumedOnlyWithTheirCallbacks) {
  for (int code : {WXK_RETURN, WXK_TAB, WXK_ESCAPE}) EXPECT_FALSE(Type(Field(), code)) << code;
  EXPECT_TRUE(g_keys.empty());
  // The order is enter, escape, tab, which differs from the order in which the loop sends the
  // keys. Swapped arguments would show in the recorded names.
  FEdit->SetSpecialKeyCallbacks(OnEnter, OnEscape, OnTab);
  for (int code : {WXK_RETURN, WXK_TAB, WXK_ESCAPE}) EXPECT_TRUE(Type(Field(), code)) << code;
  EXPECT_EQ(g_keys, (std::vector<std::string>{"enter -3", "tab", "escape"}));

  // The key callback takes every other key instead of the field.
  g_keys.clear();
  FEdit->SetText("");
  FEdit->SetKeyCallback(OnKey);
  EXPECT_TRUE(Type(Field(), 'q'));
  EXPECT_TRUE(Type(Field(), WXK_LEFT));
  EXPECT_EQ(g_keys, (std::vector<std::string>{"key 113", "key 314"}));
  // Stays empty because Type inserts a character only when the handlers let it through.
  EXPECT_EQ(FEdit->GetText(), "");
}

// The filter passes digits, the editing and movement keys listed here and return, and consumes the
// rest, including a function key.
TEST_F(CQVEditTextTest, DigitsOnlyDropsOtherCharacters) {
  FEdit->SetText("");
  FEdit->SetDigitsOnly(1);
  struct Case {
    int code;
    bool passes;
  };
  const Case cases[] = {{'7', true},       {'0', true},        {'x', false},      {' ', false},
                        {'-', false},      {WXK_BACK, true},   {WXK_DELETE, true}, {WXK_LEFT, true},
                        {WXK_RIGHT, true}, {WXK_HOME, true},   {WXK_END, true},   {WXK_F1, false},
                        {WXK_RETURN, true}};
  for (const Case& c : cases) EXPECT_EQ(!Type(Field(), c.code), c.passes) << c.code;
  // Only 7 and 0 add text. Backspace and delete also passed the filter, but Type inserts printable
  // codes alone, so they remove nothing here.
  EXPECT_EQ(FEdit->GetText(), "70");
  FEdit->SetDigitsOnly(0);
  EXPECT_FALSE(Type(Field(), 'x'));
  EXPECT_EQ(FEdit->GetText(), "70x");
}

// Starts with a real limit of 3, so the loop shows that 0 and -5 lift a limit already in force and
// not merely that none was set.
TEST_F(CQVEditTextTest, MaximumLengthZeroOrNegativeIsUnlimited) {
  FEdit->SetMaxLength(3);
  FEdit->SetText("");
  for (char c : std::string("abcdef")) Type(Field(), c);
  EXPECT_EQ(FEdit->GetText(), "abc");
  for (int n : {0, -5}) {
    FEdit->SetMaxLength(n);
    // The number is kept as given: -5 reads back as -5, not as 0.
    EXPECT_EQ(Field()->GetMaxLength(), n);
    FEdit->SetText("");
    for (char c : std::string("abcdef")) Type(Field(), c);
    EXPECT_EQ(FEdit->GetText(), "abcdef") << n;
  }
}

// Sends the focus events by hand, so the result does not depend on which window really has the
// focus. The callback runs before the stored state changes: it sees 0 while focus is gained and 1
// while it is lost.
TEST_F(CQVEditTextTest, FocusIsReportedAndHeldBetweenTheCalls) {
  FEdit->SetFocusCallback(OnFocus);
  EXPECT_FALSE(FEdit->HasFocus());
  for (wxEventType type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS}) {
    wxFocusEvent event(type, Field()->GetId());
    event.SetEventObject(Field());
    Field()->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(FEdit->HasFocus(), type == wxEVT_SET_FOCUS);
  }
  EXPECT_EQ(g_focus, (std::vector<std::string>{"1 0 -1 had 0", "0 0 -1 had 1"}));
}

TEST_F(CQVEditTextTest, DefaultSkinSearchFieldTakesText) {
  // This also destroys FEdit, a child of that window, so the test works only with the control it
  // looks up below. FMain is set again at once because TearDown deletes it.
  delete FMain;  // the factory's main window instead
  FMain = new QVMainWindow("test", 0, 0, 400, 300, nullptr, 0);
  const std::string path = std::string(HM_SOURCE_DIR) + "/skins/vorlentix_vj7.xml";
  LoadSkin(path.c_str(), FMain);
  // Loading the skin fills g_controls, which is indexed by action id. The cast gives null if the
  // entry is empty or a different kind of control, and the assertion then stops the test before it
  // is used.
  auto* search = dynamic_cast<CQVEditText*>(g_controls[GetActionIdByName("et_search")]);
  ASSERT_NE(search, nullptr);
  ASSERT_NE(search->GetTextField(), nullptr);
  // IsShownOnScreen also requires the parents to be visible, so this checks the whole chain up to
  // the window.
  EXPECT_TRUE(search->IsShownOnScreen());
  EXPECT_TRUE(search->GetTextField()->IsShownOnScreen());
  EXPECT_TRUE(search->GetTextField()->IsEditable());
  EXPECT_EQ(search->GetTextField()->GetSize(), wxSize(260, 20));
  search->SetTextCallback(OnText);
  search->SetText("");
  g_texts.clear();
  for (char c : std::string("dub")) EXPECT_FALSE(Type(search->GetTextField(), c));
  EXPECT_EQ(search->GetText(), "dub");
  EXPECT_EQ(g_texts, (std::vector<std::string>{"d", "du", "dub"}));
  EXPECT_EQ(g_textUsers.back(), -1);  // a global control
}

}  // namespace
