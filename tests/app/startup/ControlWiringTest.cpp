// The control connection table, row by row: every control of a row carries
// a handler in the row's slot, the same handler on all four decks, with the
// row's user data, range, start value and switch mode. The rows of this
// file's own handlers must be wired; the rows of the other handler families
// are checked wherever they are wired. Then the labels and hints from a
// language file, and the hooks behind the dialog and learn buttons.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/startup/ControlWiring.h"
#include "app/core/SkinControlAccess.h"
#include "common/LanguageTexts.h"
#include "library/CQVPlaylist.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/controls/CQVPad.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/controls/CQVStaticText.h"
#include "skin/controls/CSpecialLHButton.h"
#include "skin/controls/CSpecialWheel.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/QVMainWindow.h"
#include "skin/loading/QVSkinCatalogue.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinControlFactory.h"
#include "skin/loading/SkinLoader.h"
#include "support/TempFolder.h"

namespace {

// Marks a column the first test must not check. A value such as 0 or -1 could not serve, because
// both are real expectations in the table: deck_key_down has user data -1 and deck_gain starts at
// 0.
constexpr int kAny = INT_MIN;

// One expectation about one slot of one control. A control with several slots takes one row per
// slot and repeats its other columns, as crossfader does for "change" and "user change".
struct TConnectionRow {
  const char* control;
  // Plain text that SlotOf compares letter by letter, so it must be spelled exactly as there,
  // including the space in "right press" and the capitals in "MIDI turn".
  const char* slot;
  // Read back with GetUserData, which belongs to the control and not to the slot. Rows of the same
  // control must therefore agree on this number or leave it at kAny.
  int userData;
  // Lower end of the range, compared only when the control turns out to be a CQVSlider. On another
  // class of control a number here and in the next two columns has no effect.
  int minimum;
  int maximum;
  // The value the slider must hold straight after the fixture's set-up, before any input reaches
  // it. For crossfader that is 63 in a range of 0 to 127.
  int start;
  // Works in one direction: 1 demands that a CQVButton has its switch mode set, while 0 demands
  // nothing. That is why this column needs no kAny.
  int switchMode;
  // Only the comparison with "core" changes a result: a core row without a handler fails the test.
  // The other names tell the reader who owns the row, and the test counts those rows together.
  const char* family;  // "core": wired by ControlWiring itself
};

// User data follows patterns that a new row should keep. The deck_loop_ lengths are the length
// times 64, so a sixteenth is 4, 1 is 64 and 32 is 2048. Numbered cue points, loops and list
// colours count from zero, so deck_cuepos_10 carries 9, and deck_cue_in and deck_cue_out continue
// with 10 and 11. A deck effect keeps one number across its button, drywet, param1 and param2
// rows, for example 4 for the flanger.
const TConnectionRow kConnectionTable[] = {
    {"deck_play_pause", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_setcue", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_cue", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_cue", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_cue_play", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_playlive", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_back_to_top", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_reverse", "press", kAny, kAny, kAny, kAny, 1, "transport"},
    {"deck_reverse", "right press", kAny, kAny, kAny, kAny, 1, "transport"},
    {"deck_brake", "press", kAny, kAny, kAny, kAny, 1, "transport"},
    {"deck_brake", "right press", kAny, kAny, kAny, kAny, 1, "transport"},
    {"deck_rev", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_rev", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_fwd", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_fwd", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_search_left", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_search_left", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_search_right", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_search_right", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_scratch", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_skip_beat_prev", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_skip_beat", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_skip_bar_prev", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_skip_bar", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_bend_down", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_bend_down", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_bend_up", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_bend_up", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_pitch", "change", kAny, -1600, 1600, kAny, 0, "transport"},
    {"deck_pitch", "user change", kAny, -1600, 1600, kAny, 0, "transport"},
    {"deck_reset_pitch", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_pitch_tempo", "press", 0, kAny, kAny, kAny, 0, "transport"},
    {"deck_pitch_tempo", "right press", 0, kAny, kAny, kAny, 0, "transport"},
    {"deck_pitch_key", "change", kAny, -48, 48, kAny, 0, "transport"},
    {"deck_pitch_key", "user change", kAny, -48, 48, kAny, 0, "transport"},
    {"deck_key_up", "press", 1, kAny, kAny, kAny, 0, "transport"},
    {"deck_key_down", "press", -1, kAny, kAny, kAny, 0, "transport"},
    {"deck_key_lock", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_key_lock", "right press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_sync", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_sync_to_a", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_sync_to_b", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_match", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_pos", "user change", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_pos", "extra", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_elapsed", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_elapsed", "right press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_remained", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_remained", "right press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_edit_bpm", "release", 0, kAny, kAny, kAny, 0, "core"},
    {"deck_edit_bpm", "right release", 0, kAny, kAny, kAny, 0, "core"},
    {"deck_bpm", "press", 0, kAny, kAny, kAny, 0, "core"},
    {"deck_bpm", "right press", 0, kAny, kAny, kAny, 0, "core"},
    {"deck_unload", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_load", "release", kAny, kAny, kAny, kAny, 0, "automix"},
    {"deck_analogin", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_analogin", "right press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_timecodein", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_timecodein", "right press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_timecode_relative", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck", "press", 0, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck", "release", 0, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck", "drag", 0, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck_alt", "press", 1, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck_alt", "release", 1, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck_alt", "drag", 1, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck", "MIDI turn", 0, kAny, kAny, kAny, 0, "transport"},
    {"sd_deck", "zoom", 0, kAny, kAny, kAny, 0, "transport"},
    {"deck_wheel", "press", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_wheel", "release", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_wheel", "turn", kAny, kAny, kAny, kAny, 0, "transport"},
    {"deck_jw", "user change", kAny, 0, 100, kAny, 0, "core"},
    {"deck_loop_in_end", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_out", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_reloop", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_out_or_reloop", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_less", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_more", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_prev", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_next", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_sixteenth", "press", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_sixteenth", "right press", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_sixteenth", "right release", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_eighth", "press", 8, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_eighth", "right press", 8, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_eighth", "right release", 8, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_quarter", "press", 16, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_quarter", "right press", 16, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_quarter", "right release", 16, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_half", "press", 32, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_half", "right press", 32, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_half", "right release", 32, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_1", "press", 64, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_1", "right press", 64, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_1", "right release", 64, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_2", "press", 128, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_2", "right press", 128, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_2", "right release", 128, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_4", "press", 256, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_4", "right press", 256, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_4", "right release", 256, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_8", "press", 512, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_8", "right press", 512, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_8", "right release", 512, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_16", "press", 1024, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_16", "right press", 1024, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_16", "right release", 1024, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_32", "press", 2048, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_32", "right press", 2048, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop_32", "right release", 2048, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop1", "press", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop1", "release", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop1", "right press", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop1", "right release", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop2", "press", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop2", "release", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop2", "right press", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop2", "right release", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop3", "press", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop3", "release", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop3", "right press", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop3", "right release", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop4", "press", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop4", "release", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop4", "right press", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop4", "right release", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop5", "press", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop5", "release", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop5", "right press", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_loop5", "right release", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_1", "press", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_1", "release", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_1", "right press", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_2", "press", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_2", "release", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_2", "right press", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_3", "press", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_3", "release", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_3", "right press", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_4", "press", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_4", "release", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_4", "right press", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_5", "press", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_5", "release", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_5", "right press", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_6", "press", 5, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_6", "release", 5, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_6", "right press", 5, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_7", "press", 6, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_7", "release", 6, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_7", "right press", 6, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_8", "press", 7, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_8", "release", 7, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_8", "right press", 7, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_9", "press", 8, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_9", "release", 8, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_9", "right press", 8, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_10", "press", 9, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_10", "release", 9, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_10", "right press", 9, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cue_in", "press", 10, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cue_in", "release", 10, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cue_in", "right press", 10, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cue_out", "press", 11, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cue_out", "release", 11, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cue_out", "right press", 11, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_1", "press", 0, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_2", "press", 1, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_3", "press", 2, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_4", "press", 3, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_5", "press", 4, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_6", "press", 5, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_7", "press", 6, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_8", "press", 7, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_9", "press", 8, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_setcuepos_10", "press", 9, kAny, kAny, kAny, 0, "loopcue"},
    {"deck_cuepos_clear", "press", kAny, kAny, kAny, kAny, 0, "loopcue"},
    {"dropdown_send_loop_to", "selection", kAny, kAny, kAny, kAny, 0, "sampler"},
    {"deck_volume", "change", kAny, 0, 127, 127, 0, "mixer"},
    {"deck_gain", "change", kAny, -120, 120, 0, 0, "mixer"},
    {"deck_eq_low", "change", kAny, -120, 120, kAny, 0, "mixer"},
    {"deck_eq_mid", "change", kAny, -120, 120, kAny, 0, "mixer"},
    {"deck_eq_high", "change", kAny, -120, 120, kAny, 0, "mixer"},
    {"deck_kill_low", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"deck_kill_low", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"deck_kill_mid", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"deck_kill_mid", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"deck_kill_high", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"deck_kill_high", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"deck_cutoff_filter", "change", kAny, -64, 0, kAny, 0, "mixer"},
    {"deck_fx_pan", "press", 1, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_pan", "right press", 1, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_flanger", "press", 4, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_flanger", "right press", 4, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_phaser", "press", 10, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_phaser", "right press", 10, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_reverb", "press", 8, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_reverb", "right press", 8, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_echo", "press", 9, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_echo", "right press", 9, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_delay", "press", 7, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_delay", "right press", 7, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_beatwaw", "press", 0, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_beatwaw", "right press", 0, kAny, kAny, kAny, 1, "mixer"},
    {"deck_fx_pan_drywet", "change", 1, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_flanger_drywet", "change", 4, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_phaser_drywet", "change", 10, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_reverb_drywet", "change", 8, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_echo_drywet", "change", 9, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_delay_drywet", "change", 7, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_beatwaw_drywet", "change", 0, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_pan_param1", "change", 1, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_flanger_param1", "change", 4, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_phaser_param1", "change", 10, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_reverb_param1", "change", 8, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_echo_param1", "change", 9, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_delay_param1", "change", 7, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_beatwaw_param1", "change", 0, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_pan_param2", "change", 1, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_flanger_param2", "change", 4, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_phaser_param2", "change", 10, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_reverb_param2", "change", 8, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_echo_param2", "change", 9, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_delay_param2", "change", 7, 0, 1000, kAny, 0, "mixer"},
    {"deck_fx_beatwaw_param2", "change", 0, 0, 1000, kAny, 0, "mixer"},
    {"pad_deck_fx", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"pad_deck_fx", "release", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"pad_deck_fx", "drag", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"dropdown_audio_fx_x", "selection", 0, kAny, kAny, kAny, 0, "mixer"},
    {"dropdown_audio_fx_y", "selection", 1, kAny, kAny, kAny, 0, "mixer"},
    {"dropdown_video_fx", "selection", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"deck_monitor", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"fx_sel", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"fx_add", "release", kAny, kAny, kAny, kAny, 0, "fxmenu"},
    {"dropdown_video_transition", "selection", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"crossfader", "change", kAny, 0, 127, 63, 0, "mixer"},
    {"crossfader", "user change", kAny, 0, 127, 63, 0, "mixer"},
    {"cf_audio", "user change", kAny, 0, 127, 63, 0, "mixer"},
    {"cf_video", "user change", kAny, 0, 127, 63, 0, "mixer"},
    {"cf_video_alt", "user change", kAny, 0, 127, 63, 0, "mixer"},
    {"cf_curve", "user change", kAny, 0, 100, 50, 0, "mixer"},
    {"cue_pfl_mix", "change", kAny, 0, 127, kAny, 0, "mixer"},
    {"cue_pgm_mix", "change", kAny, 0, 127, kAny, 0, "mixer"},
    {"monitor_gain", "user change", 0, -40, 0, 0, 0, "mixer"},
    {"monitor_gain2", "user change", 1, -40, 0, 0, 0, "mixer"},
    {"master_gain", "change", kAny, -120, 120, 0, 0, "mixer"},
    {"master_balance", "change", kAny, -64, 64, 0, 0, "mixer"},
    {"mic_gain", "change", kAny, -120, 120, 0, 0, "mixer"},
    {"mic_eq_low", "change", kAny, -120, 120, kAny, 0, "mixer"},
    {"mic_eq_mid", "change", kAny, -120, 120, kAny, 0, "mixer"},
    {"mic_eq_high", "change", kAny, -120, 120, kAny, 0, "mixer"},
    {"mic_kill_low", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"mic_kill_low", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"mic_kill_mid", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"mic_kill_mid", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"mic_kill_high", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"mic_kill_high", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"talkover", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"talkover", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"onair", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"onair", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"phones_split", "press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"phones_split", "right press", kAny, kAny, kAny, kAny, 1, "mixer"},
    {"limiter", "release", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"limiter", "right release", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"lock_crossfaders", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"enable_video", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"enable_karaoke", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"fx_mic_sel", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"fx_master_sel", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"fx_samples_sel", "press", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"fx_mic_add", "release", kAny, kAny, kAny, kAny, 0, "fxmenu"},
    {"fx_master_add", "release", kAny, kAny, kAny, kAny, 0, "fxmenu"},
    {"recording", "release", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"recording", "right release", kAny, kAny, kAny, kAny, 0, "mixer"},
    {"autodj", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"autodj", "right press", kAny, kAny, kAny, kAny, 0, "library"},
    {"autodj_next", "press", kAny, kAny, kAny, kAny, 0, "automix"},
    {"autodj_to_left", "press", kAny, kAny, kAny, kAny, 0, "automix"},
    {"autodj_to_right", "press", kAny, kAny, kAny, kAny, 0, "automix"},
    {"random", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"shuffle", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"list_new", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"list_delete", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"list_load", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"list_saveas", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"add_dir", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"remove", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"clear", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"drag_up", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"drag_down", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"playlist_sel", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"list_color_clear", "press", -1, kAny, kAny, kAny, 0, "library"},
    {"list_color_1", "press", 0, kAny, kAny, kAny, 0, "library"},
    {"list_color_2", "press", 1, kAny, kAny, kAny, 0, "library"},
    {"list_color_3", "press", 2, kAny, kAny, kAny, 0, "library"},
    {"list_color_4", "press", 3, kAny, kAny, kAny, 0, "library"},
    {"list_color_5", "press", 4, kAny, kAny, kAny, 0, "library"},
    {"list_color_6", "press", 5, kAny, kAny, kAny, 0, "library"},
    {"list_color_7", "press", 6, kAny, kAny, kAny, 0, "library"},
    {"list_filter_all", "press", -1, kAny, kAny, kAny, 0, "library"},
    {"list_filter_audio", "press", 0, kAny, kAny, kAny, 0, "library"},
    {"list_filter_video", "press", 1, kAny, kAny, kAny, 0, "library"},
    {"list_filter_karaoke", "press", 2, kAny, kAny, kAny, 0, "library"},
    {"ss_preview", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"ss_preview", "right press", kAny, kAny, kAny, kAny, 0, "library"},
    {"preview", "user change", kAny, kAny, kAny, kAny, 0, "library"},
    {"search_stop", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"et_search", "edit", kAny, kAny, kAny, kAny, 0, "library"},
    {"playlist", "activate", kAny, kAny, kAny, kAny, 0, "library"},
    {"playlist", "key", kAny, kAny, kAny, kAny, 0, "library"},
    {"show_info_window", "release", kAny, kAny, kAny, kAny, 0, "library"},
    {"show_hints", "press", kAny, kAny, kAny, kAny, 0, "library"},
    {"add", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"list_tag_edit", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"karaoke_singers", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"cfg", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"cfg", "right release", kAny, kAny, kAny, kAny, 0, "core"},
    {"cfg2", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"cfg2", "right release", kAny, kAny, kAny, kAny, 0, "core"},
    {"about", "press", kAny, kAny, kAny, kAny, 0, "core"},
    {"about", "right press", kAny, kAny, kAny, kAny, 0, "core"},
    {"about2", "press", kAny, kAny, kAny, kAny, 0, "core"},
    {"about2", "right press", kAny, kAny, kAny, kAny, 0, "core"},
    {"learn", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"learn", "right release", kAny, kAny, kAny, kAny, 0, "core"},
    {"reload_skin", "press", kAny, kAny, kAny, kAny, 0, "core"},
    {"minimize", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"minimize2", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"maximize", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"maximize2", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"close", "release", kAny, kAny, kAny, kAny, 0, "core"},
    {"close2", "release", kAny, kAny, kAny, kAny, 0, "core"},
};

// The callback in the named slot; known is false when the control's class
// has no such slot (or it cannot be read from outside).
const void* SlotOf(QVCustomControl* control, const std::string& slot, bool* known) {
  *known = true;
  // Takes any callback type, since the signatures differ between control classes. The resulting
  // address is only compared or tested for null and is never called through, so losing the
  // signature does no harm.
  auto fn = [](auto f) { return reinterpret_cast<const void*>(f); };
  // This slot is a member of the base class, so it is answered before the casts and works for
  // every kind of control. The deck_pos row depends on it.
  if (slot == "extra") return fn(control->FExtraCallback);
  // The first class that matches decides. If its branch does not list the slot, no later class is
  // tried and control falls to the end, where known becomes false. A class derived from one tested
  // earlier would be handled by the earlier branch, so the order matters when adding one.
  if (auto* b = dynamic_cast<CQVButton*>(control)) {
    if (slot == "press") return fn(b->FPressCallback);
    if (slot == "release") return fn(b->FReleaseCallback);
    if (slot == "right press") return fn(b->FRightPressCallback);
    if (slot == "right release") return fn(b->FRightReleaseCallback);
    if (slot == "double click") return fn(b->FDoubleClickCallback);
  } else if (auto* t = dynamic_cast<CQVStaticText*>(control)) {
    // Same four mouse slots as a button, but no double click. deck_bpm is such a text, which is
    // why it can have press rows without being a button.
    if (slot == "press") return fn(t->FPressCallback);
    if (slot == "release") return fn(t->FReleaseCallback);
    if (slot == "right press") return fn(t->FRightPressCallback);
    if (slot == "right release") return fn(t->FRightReleaseCallback);
  } else if (auto* s = dynamic_cast<CQVSlider*>(control)) {
    // The slot names do not match the member names here: "change" is held in OnPressCallback and
    // "user change" in OnReleaseCallback. Swapping the two would make the rows of deck_pitch or
    // crossfader compare the wrong handlers.
    if (slot == "change") return fn(s->OnPressCallback);
    if (slot == "user change") return fn(s->OnReleaseCallback);
  } else if (auto* d = dynamic_cast<CQVSoundDisplay*>(control)) {
    // The display has five slots of its own. "drag" is read from the mouse move callback and "MIDI
    // turn" from the MIDI control callback, so the table can use words that describe the gesture.
    if (slot == "press") return fn(d->OnPressCallback);
    if (slot == "release") return fn(d->OnReleaseCallback);
    if (slot == "drag") return fn(d->OnMouseMoveCallback);
    if (slot == "MIDI turn") return fn(d->OnMidiControlCallback);
    if (slot == "zoom") return fn(d->OnZoomCallback);
  } else if (auto* w = dynamic_cast<CSpecialWheel*>(control)) {
    // "turn" is kept in the member named OnAltPressCallback, so go by this mapping and not by the
    // member's name when looking for the wheel's turn handler.
    if (slot == "press") return fn(w->OnPressCallback);
    if (slot == "release") return fn(w->OnReleaseCallback);
    if (slot == "turn") return fn(w->OnAltPressCallback);
  } else if (auto* p = dynamic_cast<CQVPad*>(control)) {
    // For a pad, "press" and "release" are the down and up callbacks. The table uses the same
    // words as for buttons so that its rows read alike.
    if (slot == "press") return fn(p->FDownCallback);
    if (slot == "release") return fn(p->FUpCallback);
    if (slot == "drag") return fn(p->FDragCallback);
  } else if (auto* l = dynamic_cast<CQVDropDownList*>(control)) {
    // The one slot a drop-down list offers here is the callback kept for after a change.
    if (slot == "selection") return fn(l->FAfterChangeCallback);
  } else if (auto* r = dynamic_cast<CSpecialLHButton*>(control)) {
    // Only the press callback is read from this class; any other slot name on it ends as unknown.
    if (slot == "press") return fn(r->FPressCallback);
  } else if (auto* list = dynamic_cast<CQVPlaylist*>(control)) {
    // The two list slots stand apart from the mouse slots: a row that asks for "press" on the
    // playlist would be reported as unknown, not as unwired.
    if (slot == "activate") return fn(list->FActivateCallback);
    if (slot == "key") return fn(list->FKeyCallback);
  }
  *known = false;
  // A null result has two meanings, told apart by known. With known true the slot exists and holds
  // no handler; with known false nothing was learned about it. The caller must look at known
  // before it judges the null.
  return nullptr;
}

// Gives the deck numbers under which a control has to be looked up: a single -1 for a global
// action, or 0 to 3 for one that exists on each deck. An action name without a positive id gives
// an empty list, which the caller must rule out before taking the first element.
std::vector<int> RowsOf(const char* action) {
  const int id = GetActionIdByName(action);
  if (id <= 0) return {};
  if (IsActionGlobal(id)) return {-1};
  return {0, 1, 2, 3};
}

// Every test of this file starts from freshly wired controls with no hooks set by this fixture,
// and each test ends with the hooks removed.
class ControlWiringTest : public hmtest::AppHandlerFixture {
 protected:
  // The base set-up runs first, then both wiring steps in this order. A row of the table may be
  // filled by either step, so the tests look at the controls only after both.
  void SetUp() override {
    AppHandlerFixture::SetUp();
    WireControlCallbacks();
    WireControlCallbacksAfterLists();
  }
  // The hook table of a test is a local variable, and a failed ASSERT can leave that test before
  // it takes the hooks out again. Removing them here keeps a failure from reaching into the next
  // test, and it is done before the base class takes down its own part.
  void TearDown() override {
    SetAppSubsystemHooks(nullptr);
    AppHandlerFixture::TearDown();
  }
};

// The handler on the row's first deck serves as the reference, and the other decks must hold the
// same address. This proves that the decks agree, not that the handler is the right one; the next
// two tests look at which handler is behind a button. For a global action the inner loop runs once
// and still checks user data, range and switch mode.
TEST_F(ControlWiringTest, EveryWiredRowIsAlikeOnAllDecksWithItsUserDataAndRange) {
  // checked counts every row that has a handler, whichever family owns it, so otherFamiliesWired
  // is a part of it. Rows counted as open are in neither of the two.
  int checked = 0, otherFamiliesWired = 0, otherFamiliesOpen = 0;
  for (const TConnectionRow& row : kConnectionTable) {
    // Adds the row to each failure message inside the loop, for example "deck_cue / release".
    // Without it a failure would not say which of the many rows it came from.
    SCOPED_TRACE(std::string(row.control) + " / " + row.slot);
    const std::vector<int> decks = RowsOf(row.control);
    // Must be fatal, because decks[0] is read just below and an empty vector has no first element.
    // It also means that one misspelled control name ends the whole test, not just its row.
    ASSERT_FALSE(decks.empty()) << "not an action";
    // The conversion to std::string makes this a comparison of text. Two const char pointers
    // compared with == would only compare addresses.
    const bool mine = std::string(row.family) == "core";
    QVCustomControl* first = FindSkinControl(row.control, decks[0]);
    ASSERT_NE(first, nullptr);
    bool known = false;
    const void* handler = SlotOf(first, row.slot, &known);
    // Such a row enters none of the three counters. An example is et_search with the slot "edit",
    // a word SlotOf lists for no class.
    if (!known) continue;  // a slot only the owning family can read
    // A missing handler is an error for the core and merely a number for the other families, which
    // may be wired elsewhere. The check is not fatal, so the remaining rows are still examined.
    // Range and user data of an unwired row are not compared.
    if (!handler) {
      EXPECT_FALSE(mine) << "a row of the core is not wired";
      ++otherFamiliesOpen;
      continue;
    }
    if (!mine) ++otherFamiliesWired;
    ++checked;
    // The first deck is visited again. Its handler comparison is trivially true, but this is where
    // its user data, range and switch mode get checked.
    for (int deck : decks) {
      QVCustomControl* control = FindSkinControl(row.control, deck);
      ASSERT_NE(control, nullptr);
      bool again = false;
      // The flag again can be ignored. If this deck's control were of a class without the slot,
      // SlotOf would return null, and null differs from the reference, which is known to be set at
      // this point.
      EXPECT_EQ(SlotOf(control, row.slot, &again), handler) << "deck " << deck;
      // Compared only where the row names a number; kAny leaves the control's user data open.
      if (row.userData != kAny) EXPECT_EQ(control->GetUserData(), row.userData) << "deck " << deck;
      // The three slider columns are independent. deck_eq_low, for instance, fixes -120 and 120
      // but leaves the start value open, while deck_volume fixes all three as 0, 127 and 127.
      if (auto* slider = dynamic_cast<CQVSlider*>(control)) {
        if (row.minimum != kAny) EXPECT_EQ(slider->GetMin(), row.minimum) << "deck " << deck;
        if (row.maximum != kAny) EXPECT_EQ(slider->GetMax(), row.maximum) << "deck " << deck;
        if (row.start != kAny) EXPECT_EQ(slider->GetValue(), row.start) << "deck " << deck;
      }
      // Tested only when the row asks for switch mode, so a button that has it although its row
      // says 0 is not reported.
      if (auto* button = dynamic_cast<CQVButton*>(control))
        if (row.switchMode) EXPECT_EQ(button->FSwitchMode, 1) << "deck " << deck;
    }
  }
  // Keeps the test from passing after skipping nearly everything. The table holds exactly 25 core
  // rows, so these reach the bound on their own when each is readable and wired; wired rows of
  // other families raise the count further. Removing a core row from the table means looking at
  // this number again.
  EXPECT_GE(checked, 25) << "the core's own rows";
  // For information only: the counts of the other families depend on what is wired in this test
  // program, so nothing is asserted about them.
  std::printf("connection rows checked: %d (other families: %d wired, %d not wired here)\n", checked,
              otherFamiliesWired, otherFamiliesOpen);
}

// Complements the table test by naming the expected functions, so a handler that is consistently
// wrong on both buttons of a pair would be noticed here.
TEST_F(ControlWiringTest, WindowButtonsAndActivateCallback) {
  // These controls are global, so they are looked up with deck -1, the same number RowsOf gives
  // for a global action.
  auto* reload = FindSkinControlAs<CQVButton>("reload_skin", -1);
  ASSERT_NE(reload, nullptr);
  EXPECT_EQ(reload->FPressCallback, &OnReloadSkin);
  // A skin can carry two buttons for the same action, and both have to lead to the same function.
  // The loop also holds for the maximize and close pairs below.
  for (const char* name : {"minimize", "minimize2"})
    EXPECT_EQ(FindSkinControlAs<CQVButton>(name, -1)->FReleaseCallback, &OnMinimizeButton) << name;
  for (const char* name : {"maximize", "maximize2"})
    EXPECT_EQ(FindSkinControlAs<CQVButton>(name, -1)->FReleaseCallback, &ToggleFullScreen) << name;
  for (const char* name : {"close", "close2"})
    EXPECT_EQ(FindSkinControlAs<CQVButton>(name, -1)->FReleaseCallback, &OnCloseButton) << name;
  // This callback sits on the main window and not on a control, so no row of the table can cover
  // it.
  EXPECT_EQ(FMain->FActivateCallback, &OnMainWindowActivate);
}

// What the hooks behind the buttons received.
struct THookCall {
  // A short name taken from the list in Record, not the name of the hook's member. It keeps the
  // expected sequence in the test readable.
  std::string hook;
  int value, userData, deck;
};
// Global because the hooks are plain function pointers and cannot carry a reference to the running
// test. Calls are appended as they arrive, so the index is also the order. It outlives a single
// test, so whoever reads it has to clear it first.
std::vector<THookCall> g_hookCalls;

// Each N produces a separate function with the same signature, so the address put into a hook
// tells later which hook was called. N must stay within 0 to 7, the positions of the names array.
template <int N>
void Record(int value, int userData, int deck) {
  // The order is a contract with the test below, where Record<0> goes into setLearnMode and
  // Record<7> into onDeckJogWheelSlider. Inserting a name in the middle would shift all those
  // after it.
  static const char* const names[] = {"learn", "preferences", "about", "add", "tag", "singers", "bpm", "jog"};
  g_hookCalls.push_back({names[N], value, userData, deck});
}

// Builds an event in which only status, number, value and deck vary; they land in the second,
// ninth, tenth and twelfth positions. The values are given by position, so a change to the order
// of the event's fields has to be repeated here.
QVInputEvent Midi(int status, int number, int value, int deck) {
  return QVInputEvent{10, status, -1, -1, 0, -1, 0, 0, number, value, 32, deck};
}

// A press then a release, as a learned MIDI note sends them.
void Click(const char* name, int deck) {
  // Both halves are sent because the buttons are wired differently: about reacts to the press,
  // learn to the release. Each click must still give a single hook call. If the control is
  // missing, the assertion leaves only this helper, and the test that called it goes on.
  QVCustomControl* control = FindSkinControl(name, deck);
  ASSERT_NE(control, nullptr) << name;
  // 0x90 is the MIDI note-on status and 0x80 the note-off. Both use note number 1, with velocity
  // 127 for the press and 0 for the release.
  control->SendInput(Midi(0x90, 1, 127, deck));
  control->SendInput(Midi(0x80, 1, 0, deck));
}

// Sends real input to the controls, so the whole path is exercised: the event reaches the control,
// the wired handler runs, the handler looks up the hook, and Record notes what arrived.
TEST_F(ControlWiringTest, DialogAndLearnButtonsReachTheSubsystemsThroughTheirHooks) {
  // Starts from an empty list, because the index of a call is compared with its position in
  // expected.
  g_hookCalls.clear();
  TAppSubsystemHooks hooks;
  // The number in each Record must match the position of the name that expected uses for that
  // hook.
  hooks.setLearnMode = &Record<0>;
  hooks.showPreferencesDialog = &Record<1>;
  hooks.showAboutBox = &Record<2>;
  hooks.runAddFilesDialog = &Record<3>;
  hooks.runTagEditorDialog = &Record<4>;
  hooks.onKaraokeSingersClick = &Record<5>;
  hooks.onDeckEditBpmClick = &Record<6>;
  hooks.onDeckJogWheelSlider = &Record<7>;
  // Installed after the wiring: the controls find the hooks when pressed.
  SetAppSubsystemHooks(&hooks);
  // The order here fixes the first eight entries of expected. cfg and cfg2 share one hook, as do
  // about and about2, so eight clicks produce two "preferences" and two "about" entries.
  for (const char* name : {"learn", "cfg", "cfg2", "about", "about2", "add", "list_tag_edit", "karaoke_singers"})
    Click(name, -1);
  // The three deck controls are used on decks 2, 3 and 1. With different numbers a handler that
  // always reported the same deck, or mixed them up, would be caught.
  Click("deck_edit_bpm", 2);
  auto* bpm = FindSkinControlAs<CQVStaticText>("deck_bpm", 3);
  ASSERT_NE(bpm, nullptr);
  // This control is driven by a hand-built event instead of Click. One event is enough, since
  // deck_bpm has press rows but no release row. The last value is the deck and matches the control
  // that was looked up.
  bpm->SendInput(QVInputEvent{0, 0, 1, 1, 1, -1, 0, -1, -1, -1, 32, 3});
  auto* jog = FindSkinControlAs<CQVSlider>("deck_jw", 1);
  ASSERT_NE(jog, nullptr);
  // Checked before the input is sent, because the last value expected below is this maximum.
  EXPECT_EQ(jog->GetMax(), 100);
  // 0xB0 is the MIDI control-change status, here for controller 7 with its highest value. The
  // slider has to scale 127 to its own range of 0 to 100 before the "user change" handler passes
  // the value on.
  jog->SendInput(Midi(0xB0, 7, 127, 1));

  // Eleven entries: eight from the global buttons, two from the BPM controls and one from the jog
  // slider. deck_edit_bpm and deck_bpm lead to the same hook, which is why "bpm" appears twice.
  const std::vector<std::string> expected = {"learn", "preferences", "preferences", "about",   "about",
                                             "add",   "tag",         "singers",     "bpm",     "bpm",
                                             "jog"};
  // Fatal, because the lines below index the list up to 10 and would read past its end if a call
  // were missing. It also catches a button that fires on both press and release.
  ASSERT_EQ(g_hookCalls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(g_hookCalls[i].hook, expected[i]) << i;
  // The first eight come from global buttons, so their handlers must report -1 and not a deck
  // number.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(g_hookCalls[i].deck, -1) << i;
  EXPECT_EQ(g_hookCalls[8].deck, 2) << "the handler learns the deck from its control";
  // Matches the user data of 0 that the table gives the deck_edit_bpm and deck_bpm rows.
  EXPECT_EQ(g_hookCalls[8].userData, 0);
  EXPECT_EQ(g_hookCalls[9].deck, 3);
  EXPECT_EQ(g_hookCalls[9].userData, 0);
  EXPECT_EQ(g_hookCalls[10].deck, 1);
  EXPECT_EQ(g_hookCalls[10].value, 100) << "MIDI 127 is the slider's maximum";

  // Without the hooks the same buttons do nothing.
  SetAppSubsystemHooks(nullptr);
  // Drops the eleven calls recorded so far; otherwise the check for an empty list would fail
  // whatever the buttons did.
  g_hookCalls.clear();
  // One global button and one deck button are enough to cover both kinds of lookup. The controls
  // are still wired, so their handlers do run and have to cope with there being no hooks.
  Click("learn", -1);
  Click("deck_edit_bpm", 0);
  EXPECT_TRUE(g_hookCalls.empty());
}

// Follows texts from a language file into the controls. The file mixes entries that must show up
// with entries that must be ignored, so the test covers which text a control accepts as well as
// the plain copying.
TEST_F(ControlWiringTest, LabelsAndHintsComeFromTheLanguageFile) {
  hmtest::TempFolder folder;
  const std::string path = folder / "language.xml";
  // Four entries are traps. The label of about2 and the label of deck_songname must not appear,
  // the hint of label_deck must not become a tool tip, and the label of label_deck contains %s and
  // %d, which must survive unchanged.
  hmtest::TempFolder::WriteFile(
      path,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<languagestrings language=\"test\" locale=\"Test\" targetversion=\"700\">\n"
      "  <label action=\"deck_play_pause\" value=\"PLAY\" />\n"
      "  <hint action=\"deck_play_pause\" value=\"Starts or pauses the deck\" />\n"
      "  <label action=\"about\" value=\"ABOUT\" />\n"
      "  <label action=\"about2\" value=\"not used\" />\n"
      "  <hint action=\"deck_pitch\" value=\"Pitch of the deck\" />\n"
      "  <label action=\"deck_songname\" value=\"not a label action\" />\n"
      "  <hint action=\"deck_songname\" value=\"Title of the song\" />\n"
      "  <label action=\"label_deck\" value=\"Deck %c %s %d\" />\n"
      "  <hint action=\"label_deck\" value=\"no tool tip on a label\" />\n"
      "</languagestrings>\n");
  InstallSkinLanguageVocabulary();
  // Fatal unless the load reports 1, since every later check would otherwise only compare leftover
  // texts.
  ASSERT_EQ(LoadLanguageFile(wxString::FromUTF8(path)), 1);
  // Has to follow the load, as it is the step that carries the loaded texts to the controls. The
  // wiring in SetUp ran before the file existed, so the texts cannot have come from there.
  ApplyControlLabelsAndHints();

  // The file names each action once, and that one entry has to reach the control of every deck.
  for (int deck = 0; deck < kDeckCount; ++deck) {
    auto* play = FindSkinControlAs<CQVButton>("deck_play_pause", deck);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->GetButtonLabel(), "PLAY");
    EXPECT_EQ(play->GetToolTipText(), "Starts or pauses the deck");
    // Shows that a hint is not limited to buttons and also works for an action that has no label
    // in the file.
    EXPECT_EQ(FindSkinControl("deck_pitch", deck)->GetToolTipText(), "Pitch of the deck");
    auto* song = FindSkinControlAs<CQVStaticText>("deck_songname", deck);
    // The hint and the label of one action are judged separately: for deck_songname the hint is
    // accepted although the label is refused.
    EXPECT_EQ(song->GetToolTipText(), "Title of the song");
    EXPECT_NE(song->GetText(), "not a label action") << "only label actions show their label";
    auto* label = FindSkinControlAs<CQVStaticText>("label_deck", deck);
    // Decks are lettered from A, so deck 0 gives "A" and deck 2 gives "C".
    const std::string letter(1, static_cast<char>('A' + deck));
    // Only %c is replaced, so deck 2 must show "Deck C %s %d". Passing the file's text to a
    // printf-style function would make %s and %d read arguments that were never supplied.
    EXPECT_EQ(label->GetText(), "Deck " + letter + " %s %d") << "the text is data, not a format";
    // The file does contain a hint for this action, so an empty tool tip shows that it was left
    // out on purpose and not merely absent.
    EXPECT_EQ(label->GetToolTipText(), "");
  }
  // about2 takes its text from the entry for about, and its own entry "not used" has no effect, so
  // both buttons carry the same label.
  EXPECT_EQ(FindSkinControlAs<CQVButton>("about2", -1)->GetButtonLabel(), "ABOUT");
}

}  // namespace
