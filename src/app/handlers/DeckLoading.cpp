/*
 * Loads songs into decks and keeps each deck's labels, sliders and times in step with its sound
 * source. LoadFileIntoDeck asks for the load and resets the deck's controls, but the song itself
 * arrives later. The source reports progress as event bits, which ProcessDeckSongLoaded collects
 * on the GUI tick and HandleDeckEvents turns into text, gain, key and waveform. The same tick
 * shows tempo and times, presses the cue at the song's end and starts the automix fade. Controls
 * are set quietly, so the source and the controllers have to be told separately.
 */
#include "app/handlers/DeckLoading.h"

#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/core/AppGlobals.h"
#include "app/core/AppSettings.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/handlers/AutoMix.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/handlers/LoopCueHandlers.h"
#include "app/core/SkinControlAccess.h"
#include "audio/mixer/CQVMixerChannel.h"
#include "audio/deck/DeckListRow.h"
#include "analysis/KeyIndex.h"
#include "audio/deck/SoundSource.h"
#include "common/DebugLog.h"
#include "common/TextHelpers.h"
#include "library/BuildListElement.h"
#include "library/CQVBrowser.h"
#include "library/CQVPlaylist.h"
#include "library/SongTagInfo.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVButton.h"
#include "skin/controls/CQVSlider.h"
#include "skin/controls/CQVSoundDisplay.h"
#include "skin/vocabulary/LanguageVocabulary.h"
#include "skin/loading/SkinLoader.h"
#include "skin/windows/StandardDialogs.h"

namespace {

// Less than this many frames left counts as the end of the song.
constexpr int kEndFrames = 44;
// A playing song with more than this left needs a confirmation to replace.
constexpr int kConfirmFrames = 88200;

// One flag per deck: the cue was pressed for the song's end and the deck has
// not left the end since.
int g_endCuePressed[kDeckCount] = {};

// The list-row hooks of the decks: the rows are the library's list elements.
void* CreateRow() { return new TQVListElement(); }
void CopyRow(void* target, const void* source) {
  *static_cast<TQVListElement*>(target) = *static_cast<const TQVListElement*>(source);
}
void FreeRow(void* row) { delete static_cast<TQVListElement*>(row); }
int BuildRow(const wxString& path, void* row) {
  return BuildListElement(path, static_cast<TQVListElement*>(row), 1, nullptr);
}
// The decks see rows only as void pointers. DeckElement casts them back to TQVListElement, so all
// four hooks must agree on that type.
const TDeckListRowHooks kRowHooks = {&CreateRow, &CopyRow, &FreeRow, &BuildRow};

const TQVListElement* DeckElement(CSoundSource* deck) {
  // A deck without a loaded song gives null, which DeckTitle and DeckArtist turn into empty text.
  if (!deck || !deck->IsLoaded()) return nullptr;
  return static_cast<const TQVListElement*>(deck->GetListElement());
}

wxString DeckTitle(CSoundSource* deck) {
  const TQVListElement* element = DeckElement(deck);
  return element ? element->GetText(kColumnTitle) : wxString();
}

wxString DeckArtist(CSoundSource* deck) {
  const TQVListElement* element = DeckElement(deck);
  return element ? element->GetText(kColumnArtist) : wxString();
}

template <class T>
T* MainWindowControl(const char* action, int deck) {
  // Gives null before the main window exists, so display updates made that early do nothing.
  return g_mainWindow ? FindSkinControlAs<T>(action, deck) : nullptr;
}

void SwitchButtonOff(const char* action, int deck) {
  if (auto* button = MainWindowControl<CQVButton>(action, deck)) button->SetState(0, 0);
}

void SetDisplayText(int deck, const wxString& text) {
  if (auto* display = MainWindowControl<CQVSoundDisplay>("sd_deck", deck)) display->SetText(text);
}

void NotifyText(const char* name, int deck, const wxString& text) {
  NotifyControllerState(name, deck, 0, 0.0, text.utf8_str().data());
}

// A language text that carries one "%d" for a number. The text comes from a
// language file, so it is never used as a format: the first "%d" is replaced
// and "%%" becomes "%".
wxString FormatWithNumber(const wxString& pattern, int number) {
  wxString out;
  bool done = false;
  for (std::size_t i = 0; i < pattern.length(); ++i) {
    const wxUniChar c = pattern[i];
    // A "%" at the very end has no partner and is copied as it is.
    if (c == '%' && i + 1 < pattern.length()) {
      const wxUniChar next = pattern[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      // Only the first "%d" is filled and a second one stays as written. "Loading %d%%" with 42
      // becomes "Loading 42%".
      if (next == 'd' && !done) {
        out += wxString::Format("%d", number);
        done = true;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// The song record's gain on `deck_gain` (AutoGainToApply, kept under the
// song's peak). 1 when the record carries a gain.
int ApplyAutoGain(int deck, const char* logFormat) {
  // The deck must exist. logFormat receives two floating-point values, the record's gain and the
  // applied one, so it needs two matching fields.
  CSoundSource* source = g_decks[deck];
  const TQVSongRecord record = source->GetSongRecordCopy();
  // Without a stored gain the slider keeps its position, and the 0 tells the caller so.
  if (!record.FPGainSet) return 0;
  const auto& hooks = GetAppSubsystemHooks();
  const double offset = hooks.editionGainOffsetDb ? hooks.editionGainOffsetDb() : 0.0;
  const double applied = AutoGainToApply(record.FPGain, offset, record.FPeak);
  // The slider counts tenths of a decibel: 4.26 dB is set as 43.
  SetSliderQuietly("deck_gain", deck, static_cast<int>(std::lround(applied * 10.0)));
  DebugLog(logFormat, record.FPGain, applied);
  return 1;
}

void ShowNotLoaded(int deck) {
  const wxString notLoaded = GetLanguageTextByName("txt_file_not_loaded");
  SetDeckControlText("deck_songname", deck, notLoaded);
  SetDeckControlText("deck_titlename", deck, notLoaded);
  SetDeckControlText("deck_artistname", deck, wxString());
  SetDisplayText(deck, wxString());
}

// Runs when the file is open but perhaps not yet analysed, so it uses what the song's record
// already holds. OnAnalysed brings the rest.
void OnSongOpened(int deck) {
  CSoundSource* source = g_decks[deck];
  const wxString title = DeckTitle(source);
  const wxString artist = DeckArtist(source);
  SetDeckControlText("deck_songname", deck, JoinArtistTitle(artist, title));
  SetDeckControlText("deck_artistname", deck, artist);
  SetDeckControlText("deck_titlename", deck, title);
  // The position slider works in steps of 100 frames, the scale ShowDeckTempo uses when it moves
  // it: 7938000 frames give a maximum of 79380.
  if (auto* position = MainWindowControl<CQVSlider>("deck_pos", deck)) position->SetMax(source->GetLength() / 100);
  SetDeckActiveCue(0, source->GetCueSlot(), deck);
  // A key already in the song's record shows now; the analysis may come later.
  UpdateDeckKeyLabel(deck);

  const int rememberEq = ReadSettingInt("RememberSongEq");
  // Remembering the song's EQ brings its gain back too, even with UseAutoGain off.
  if (ReadSettingInt("UseAutoGain") || rememberEq) ApplyAutoGain(deck, "loaded autoGain = %f dB (applied %f dB)");
  if (rememberEq) {
    float low = 0, mid = 0, high = 0, gain = 0;
    source->GetSongEQ(&low, &mid, &high, &gain);
    const char* names[] = {"deck_eq_low", "deck_eq_mid", "deck_eq_high"};
    const float values[] = {low, mid, high};
    for (int band = 0; band < 3; ++band) {
      // Cuts are divided by three before the scaling to tenths: -24 becomes -80 on the slider,
      // while a boost of 6 becomes 60.
      const float value = values[band] < 0 ? values[band] / 3 : values[band];
      SetSliderQuietly(names[band], deck, static_cast<int>(value * 10));
    }
  }
  const wxString path = source->GetFilePath();
  // Only the loaded flag is news at this point; OnAnalysed sends the measured BPM, length and key.
  if (CQVBrowser* browser = GetBrowser())
    browser->UpdateSongInLists(wxFileName(path).GetFullName(), path, -1, -1, 1, nullptr);
  NotifyText("artist", deck, artist);
  NotifyText("title", deck, title);
  // Controllers get 1 for an opened song and 2 for a failed load.
  NotifyControllerState("justLoaded", deck, 1);
}

void OnLoadFailed(int deck) {
  ShowNotLoaded(deck);
  UpdateDeckKeyLabel(deck);
  NotifyText("artist", deck, wxString());
  NotifyText("title", deck, wxString());
  NotifyControllerState("justLoaded", deck, 2);
}

void OnAnalysed(int deck) {
  CSoundSource* source = g_decks[deck];
  SetDisplayText(deck, wxString());
  // The gain is looked up only when UseAutoGain is on, so the log line covers both the setting
  // being off and a record without a gain.
  if (!ReadSettingInt("UseAutoGain") || !ApplyAutoGain(deck, "autoGain = %f dB (applied %f dB)"))
    DebugLog("autoGain NOT applied");
  CQVBrowser* browser = GetBrowser();
  const float bpm = source->GetBPM();
  // A BPM of 10 or less counts as not found, as in NeedsAnalysis, and leaves the lists alone.
  if (browser && bpm > 10.0f) {
    char key[64] = {};
    KeyIndexToName(source->GetSongKey(), key);
    const wxString path = source->GetFilePath();
    // Frames divided by 44.1 are milliseconds at 44100 Hz: 7938000 frames become 180000 ms.
    browser->UpdateSongInLists(wxFileName(path).GetFullName(), path, bpm,
                               static_cast<int>(source->GetLength() / 44.1), 1, key);
  }
  UpdateDeckKeyLabel(deck);
  DrawDeckWaveform(deck);
}

// Every event bit the deck raised since the last tick, in this order.
void HandleDeckEvents(int deck, int events) {
  // Bits gather between ticks, so one call can pass through several stages of a load. Stages write
  // to the same display, and the later one has to win; moving a block changes which text stays.
  CSoundSource* source = g_decks[deck];
  if (events & kDeckLoadRequested) {
    SetDisplayText(deck, GetLanguageTextByName("txt_loading2"));
    UpdateDeckKeyLabel(deck);
    // The old song's waveform goes at once, before the new one has anything to draw.
    if (auto* position = MainWindowControl<CQVSlider>("deck_pos", deck)) position->SetWaveform(nullptr, 0);
    // A new load allows the end-of-song cue press again.
    g_endCuePressed[deck] = 0;
  }
  // Both an open and a failure since the last tick: the labels end on what
  // the deck holds now.
  const bool failedLast = !source->IsLoaded();
  if ((events & kDeckLoadFailed) && !failedLast) OnLoadFailed(deck);
  if (events & kDeckLoadOpened) OnSongOpened(deck);
  if ((events & kDeckLoadFailed) && failedLast) OnLoadFailed(deck);
  if (events & kDeckLoadBlock) {
    const char* name = source->KeepsWholeSong() ? "txt_loading_progress_ram" : "txt_loading_progress_disk";
    SetDisplayText(deck, FormatWithNumber(GetLanguageTextByName(name), source->GetLoadedPercent()));
    DrawDeckWaveform(deck);
  }
  // When analysis started and finished within one tick, OnAnalysed right after this clears the
  // text again.
  if (events & kDeckLoadAnalysing) SetDisplayText(deck, GetLanguageTextByName("txt_analyzing"));
  if (events & kDeckLoadAnalysed) OnAnalysed(deck);
  if (events & kDeckLoopChanged) {
    wxString text;
    source->GetLoopText(text);
    SetDisplayText(deck, text);
  }
  if (events & kDeckFileTooBig) {
    ShowNotLoaded(deck);
    ShowMessageBox(GetLanguageTextByName("txt_file_too_big"), wxString());
  }
}

wxString TimeText(int64_t frames, const char* labelName, const char* sign) {
  // The skin flag does two things here: it is passed to the time formatter and it leaves out the
  // label in front.
  const int noLabels = g_skinNoTimePitchLabels;
  char time[64] = {};
  FormatTimeText(frames, 44100, time, noLabels);
  wxString text = wxString(sign) + wxString::FromUTF8(time);
  return noLabels ? text : GetLanguageTextByName(labelName) + "  " + text;
}

void ShowDeckTempo(int deck, int position) {
  CSoundSource* source = g_decks[deck];
  SetSliderQuietly("deck_pos", deck, position / 100);
  double factor = 1.0;
  if (source->GetExternalControl()) {
    // The absolute value keeps the tempo positive when the deck runs backwards. Below 0.05 the
    // deck counts as standing still, and the song's own BPM is shown instead of one near zero.
    factor = std::fabs(source->GetRate());
    if (factor < 0.05) factor = 1.0;
  } else if (auto* pitch = MainWindowControl<CQVSlider>("deck_pitch", deck)) {
    // The slider runs against the tempo in steps of 0.01%: -500 gives a factor of 1.05, so a song
    // of 120 BPM shows 126.00.
    factor = 1.0 - pitch->GetValue() / 10000.0;
  }
  char text[64];
  std::snprintf(text, sizeof text, g_skinNoTimePitchLabels ? "%.2f" : "BPM  %.2f", source->GetBPM() * factor);
  SetDeckControlText("deck_bpm", deck, wxString::FromUTF8(text));
}

// At the end of a playing song the cue is pressed once, which stops the deck
// and takes it back to its cue. Only a playing deck is pressed: on a stopped
// deck the cue button would start play (at the cue) or move the cue.
void PressCueAtEnd(int deck, int length, int position) {
  CSoundSource* source = g_decks[deck];
  // Leaving the last 44 frames, or having no song, arms the press again.
  if (length <= 0 || length - position >= kEndFrames) {
    g_endCuePressed[deck] = 0;
    return;
  }
  if (g_endCuePressed[deck] || !source->IsPlaying()) return;
  // The flag keeps later ticks from pressing again while the deck is still at the end, where a
  // second press would act on a stopped deck.
  g_endCuePressed[deck] = 1;
  source->CuePress();
}

void ShowDeckTimes(int deck, int length, int position) {
  const wxString elapsed = TimeText(position, "txt_time_elapsed", "");
  const wxString remaining = TimeText(static_cast<int64_t>(length) - position, "txt_time_left", "-");
  // The setting swaps the contents of the two labels, not the labels themselves.
  const int swap = ReadSettingInt("RemainingTime");
  SetDeckControlText("deck_elapsed", deck, swap ? remaining : elapsed);
  SetDeckControlText("deck_remained", deck, swap ? elapsed : remaining);
  PressCueAtEnd(deck, length, position);
}

void StartCrossfadeNearEnd(int deck, int length, int position) {
  // Only decks 0 and 1 take part in the crossfade, and a running fade must not be started afresh
  // on each tick.
  if (g_autoMixFading || deck > 1 || !ReadSettingInt("AutoMixOn")) return;
  const int fade = ReadSettingInt("AutoMixFadeTime");
  const int end = g_decks[deck]->GetEndPosition();
  // The fade time counts tenths of a second, 4410 frames each, and the part behind the end
  // position is added. With fade 80, length 10000000 and end 9900000, the fade starts once fewer
  // than 452800 frames are left, that is beyond 9547200.
  if (static_cast<int64_t>(length) - position >= static_cast<int64_t>(fade) * 4410 + (length - end)) return;
  const int crossfader = DeckCrossfaderValue();
  // The split at 64 is the one AutoMixSkip uses for its direction, so the fade always leads away
  // from the deck that is ending.
  const bool audible = deck == 0 ? crossfader < 64 : crossfader > 63;
  if (audible) AutoMixSkip(0, 0, deck);
}

}  // namespace

void InstallDeckListRowHooks() {
  // Hooks that are already installed stay, so calling this before each load is harmless.
  if (!GetDeckListRowHooks()) SetDeckListRowHooks(&kRowHooks);
}

int LoadFileIntoDeck(const wxString& path, const TQVListElement* element, int deck) {
  if (deck < 0 || deck >= kDeckCount) return 0;
  CSoundSource* source = g_decks[deck];
  if (!source) return 0;
  // CD tracks are no ordinary files; a path ending in "$" passes without the file test.
  if (!wxFileExists(path) && !path.EndsWith("$")) return 0;
  const int crossfader = DeckCrossfaderValue();
  // Even decks belong to the low side of the crossfader and odd decks to the high side. From 17 to
  // 111 both sides count as audible.
  const bool audible = (deck % 2 == 0) ? crossfader < 112 : crossfader > 16;
  // Confirmation is asked only when a playing, audible song with more than 88200 frames (2 s at
  // 44100 Hz) left would be cut off. A load-and-play request skips the question.
  if (!g_loadAndPlay[deck] && source->IsPlaying() &&
      static_cast<int64_t>(source->GetPosition()) + kConfirmFrames < source->GetLength() && audible &&
      !ShowConfirmDialog(GetLanguageTextByName("txt_confirm_load_deck"), wxString()))
    return 0;
  InstallDeckListRowHooks();
  // Up to here a refusal leaves the deck's controls and its load-and-play flag untouched. The 0
  // makes the automix code keep the track in its list.
  if (!source->LoadSong(path, g_loadAndPlay[deck], element, ReadSettingInt("AutoMixOn")))
    return 0;

  // The request counts for one load only and has been handed to LoadSong by now.
  g_loadAndPlay[deck] = 0;
  g_slowPitchReset[deck] = 0;
  const wxString loading = GetLanguageTextByName("txt_loading1");
  SetDeckControlText("deck_songname", deck, loading);
  SetDeckControlText("deck_titlename", deck, loading);
  SetDeckControlText("deck_artistname", deck, wxString());
  SetDeckActiveCue(0, 0, deck);
  SetSliderQuietly("deck_pitch_key", deck, 0);
  // Pitch goes back to the middle, so the new song starts at its own tempo.
  SetSliderQuietly("deck_pitch", deck, 0);
  SwitchButtonOff("deck_reverse", deck);
  SwitchButtonOff("deck_brake", deck);
  source->SetReverse(1);
  NotifyControllerState("reverse", deck, 0);
  source->SetBrake(0);
  NotifyControllerState("brake", deck, 0);

  if (ReadSettingInt("ResetDeckAfterLoad")) {
    static const struct {
      const char* button;
      const char* mix;
      const char* mixText;
      const char* notify;
      int slot;
    } effects[] = {
        {"deck_fx_pan", "deck_fx_pan_drywet", "deck_fx_pan_drywet_val", "fxPan", 1},
        {"deck_fx_flanger", "deck_fx_flanger_drywet", "deck_fx_flanger_drywet_val", "fxFlanger", 4},
        {"deck_fx_phaser", "deck_fx_phaser_drywet", "deck_fx_phaser_drywet_val", "fxPhaser", 10},
        {"deck_fx_reverb", "deck_fx_reverb_drywet", "deck_fx_reverb_drywet_val", "fxReverb", 8},
        {"deck_fx_echo", "deck_fx_echo_drywet", "deck_fx_echo_drywet_val", "fxEcho", 9},
        {"deck_fx_delay", "deck_fx_delay_drywet", "deck_fx_delay_drywet_val", "fxDelay", 7},
        {"deck_fx_beatwaw", "deck_fx_beatwaw_drywet", "deck_fx_beatwaw_drywet_val", "fxBeatwaw", 0},
    };
    // The buttons go off even on a deck that has no mixer channel; the loop after this needs the
    // channel and skips its work without one.
    for (const auto& effect : effects) SwitchButtonOff(effect.button, deck);
    for (const auto& effect : effects) {
      CQVMixerChannel* channel = g_deckChannels[deck];
      if (!channel) continue;
      channel->SetEffectOn(effect.slot, 0, 1);
      NotifyControllerState(effect.notify, deck, 0);
      // The quiet slider change does not refresh the percentage text, so it is written by hand.
      SetSliderQuietly(effect.mix, deck, 0);
      SetDeckControlText(effect.mixText, deck, "0%");
    }
    // These must be zeroed now and not once the song is open, because OnSongOpened puts the song's
    // remembered EQ and gain on the same sliders.
    for (const char* name : {"deck_eq_low", "deck_eq_mid", "deck_eq_high", "deck_gain", "deck_cutoff_filter"})
      SetSliderQuietly(name, deck, 0);
  }
  return 1;
}

void LoadSelectedItemIntoDeck(int play, int listKind, int deck) {
  if (!g_mainWindow || deck < 0 || deck >= kDeckCount) return;
  auto* playlist = FindSkinControlAs<CQVPlaylist>(listKind == 111 ? "lh_playlist" : "playlist", -1);
  if (!playlist || !playlist->GetList()) return;
  const int cursor = playlist->GetMainCursor();
  if (cursor < 0 || cursor >= playlist->GetElementCount()) return;
  // Set before the load, which reads it both to skip the confirmation and to start play. A play
  // value of 0 or less clears an older request.
  g_loadAndPlay[deck] = play > 0 ? 1 : 0;
  const TQVListElement* element = playlist->GetElement(cursor);
  if (!element) return;
  LoadFileIntoDeck(element->GetText(kColumnFileName), element, deck);
}

void ProcessDeckSongLoaded(int deck) {
  if (deck < 0 || deck >= kDeckCount || !g_decks[deck]) return;
  CSoundSource* source = g_decks[deck];
  const int length = source->GetLength();
  // With no song the position counts as 0, so the displays and the end check do not work with a
  // stale value.
  const int position = length > 0 ? source->GetPosition() : 0;

  // Events come first, so a new song's labels are in place before times and tempo are written.
  // Taking them leaves the deck free to collect new ones.
  if (const int events = source->TakeDeckEvents()) HandleDeckEvents(deck, events);
  // Reading and clearing in one atomic step means a change raised in between is not lost.
  if (source->FLoopChanged.exchange(0)) UpdateDeckLoopSizeLights(deck);

  const int tick = g_guiTickCounter;
  // Spreads the drawing over ticks: even decks show their tempo on ticks 0, 5, 10 and odd decks on
  // 1, 6, 11.
  if (tick % 5 == deck % 2) ShowDeckTempo(deck, position);
  // Even decks show their times on even ticks and check for the automix fade on odd ones; odd
  // decks do the reverse. Each deck thus does both at half the tick rate.
  if (tick % 2 == deck % 2)
    ShowDeckTimes(deck, length, position);
  else
    StartCrossfadeNearEnd(deck, length, position);

  if (source->GetExternalControl() && IsDeckTimecodeOn(deck))
    SetDeckControlText("deck_pitch_tempo", deck, FormatDeckPitchText(source->GetPitch()));
}

double AutoGainToApply(double songGainDb, double offsetDb, double peak) {
  // The stored gain is raised by a fixed 7.5 dB plus the offset: -3 dB with no offset gives 4.5
  // dB, before the two limits below.
  double applied = songGainDb + 7.5 + offsetDb;
  // NaN would pass through std::min unchanged and reach lround in ApplyAutoGain, whose result for
  // it is unspecified.
  if (std::isnan(applied)) return 0.0;
  applied = std::min(applied, kMostAutoGainDb);
  // Keeps the amplified peak at or under the ceiling. A peak of 1.0 allows exactly the ceiling,
  // 0.5 allows about 6 dB more and 2.0 about 6 dB less. A zero, negative or non-finite peak sets
  // no limit, as its logarithm would be useless.
  if (peak > 0.0 && std::isfinite(peak)) applied = std::min(applied, kAutoGainCeilingDb - 20.0 * std::log10(peak));
  return applied;
}
