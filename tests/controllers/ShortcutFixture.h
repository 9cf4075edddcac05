#pragma once
// A main window with a few skin controls in the control table, recording the
// input they are sent: deck A to D's play buttons (one key slot, MIDI
// learnable), the master gain slider (two key slots), the playlist (neither)
// and a control built in code (two key slots). The skin's learn hooks point at
// the shortcuts, as in the program.
#include <wx/frame.h>

#include <vector>

#include "controllers/Shortcuts.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/QVCustomControl.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/windows/SkinCoreHooks.h"
#include "support/WxTestApp.h"

namespace hmtest {

class RecordingControl : public QVCustomControl {
 public:
  RecordingControl(wxWindow* parent, int controlId, int deck)
      : QVCustomControl(parent, 0, 0, 20, 10, controlId, deck, 0, wxID_ANY) {}
  void HandleInput(QVInputEvent event) override { FEvents.push_back(event); }
  std::vector<QVInputEvent> FEvents;
};

class ShortcutFixture : public WxAppTest {
 protected:
  void SetUp() override {
    WxAppTest::SetUp();
    s_frame = new wxFrame(nullptr, wxID_ANY, "shortcuts");
    SetMainWindowLookup([]() -> wxWindow* { return s_frame; });
    TSkinCoreHooks hooks;
    hooks.isLearnMode = &IsLearnMode;
    hooks.finishMidiLearnNote = &FinishMidiLearnNote;
    hooks.resetLearnKeySlot = &ResetLearnKeySlot;
    SetSkinCoreHooks(&hooks);
    for (int deck = 0; deck < 4; ++deck) FPlay[deck] = Add(kPlay, deck, 1, 1);
    FGain = Add(kGain, -1, 2, 1);
    FPlaylist = Add(kPlaylist, -1, 0, 0);
    FCodeBuilt = new RecordingControl(s_frame, kFirstCodeControlSlot, -1);
    FCodeBuilt->SetKeySlotCount(2);
    FCodeBuilt->SetMidiLearnable(1);
    g_controls[kFirstCodeControlSlot] = FCodeBuilt;
    ClearKeyShortcuts();
    ClearMidiShortcuts();
  }
  void TearDown() override {
    SetLearnTarget(-1, -1);
    ClearKeyShortcuts();
    ClearMidiShortcuts();
    ClearSkinControlTables();
    SetSkinCoreHooks(nullptr);
    SetMainWindowLookup(nullptr);
    delete s_frame;
    s_frame = nullptr;
  }

  RecordingControl* Add(int id, int deck, int keySlots, int learnable) {
    auto* control = new RecordingControl(s_frame, id, deck);
    control->SetKeySlotCount(keySlots);
    control->SetMidiLearnable(learnable);
    g_controls[ControlSlot(id, deck)] = control;
    return control;
  }
  // What the control shows: channel, is-note, number, toggle.
  static std::vector<int> Shown(const QVCustomControl* control) {
    std::vector<int> v(4);
    control->GetMidiMapping(&v[0], &v[1], &v[2], &v[3]);
    return v;
  }
  static std::vector<int> Slot(const QVCustomControl* control, int index) {
    std::vector<int> v(3);
    control->GetKeySlot(index, &v[0], &v[1], &v[2]);
    return v;
  }

  const int kPlay = GetActionIdByName("deck_play_pause");
  const int kGain = GetActionIdByName("master_gain");
  const int kPlaylist = GetActionIdByName("playlist");
  RecordingControl* FPlay[4] = {};
  RecordingControl* FGain = nullptr;
  RecordingControl* FPlaylist = nullptr;
  RecordingControl* FCodeBuilt = nullptr;
  static inline wxFrame* s_frame = nullptr;
};

}  // namespace hmtest
