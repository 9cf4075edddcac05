/*
 * Gives deck controls their drop targets and turns what is dropped on them into deck loads. Wiring
 * attaches a target that carries the deck number; a drop comes back through one of two file-local
 * callbacks, goes on to the matching public handler and ends in LoadFileIntoDeck. The remaining
 * entry points do nothing or return a fixed value.
 */
#include "app/LibraryHandlers.h"

#include "app/ControlWiringRows.h"
#include "app/DeckLoading.h"
#include "app/SkinControlAccess.h"
#include "audio/SoundSource.h"
#include "common/QVFileSystem.h"
#include "library/CQVDropTarget.h"
#include "library/TQVListElement.h"
#include "skin/QVCustomControl.h"

namespace {

// ---------------------------------------------------------------- deck drops

// The drop target's id is the deck the control belongs to.
void DeckElementDropCallback(TQVListElement* element, void*, int deck, int, int, int, CQVPlaylist*) {
  OnDeckElementDropped(element, deck);
}

void DeckFilesDropCallback(const wxArrayString& names, void*, int deck) { OnDeckFilesDropped(names, deck); }

// Gives a deck control a drop target for list elements and files. A control
// that already has one keeps it (wiring runs once, but never stack two).
void SetDeckDropTarget(const char* action, int deck) {
  QVCustomControl* control = FindSkinControl(action, deck);
  // A skin need not have every control, so a missing one is skipped.
  if (!control || control->FOwnDropTarget) return;
  auto* target = new CQVDropTarget(control, deck);
  target->FElementCallback = DeckElementDropCallback;
  target->FFilesCallback = DeckFilesDropCallback;
  control->SetDropTarget(target);
  // Recording the target here is what makes the check above refuse a second one.
  control->FOwnDropTarget = target;
}

void WireDeckDrops(int pass) {
  static const char* const kFirstPass[] = {"deck_songname", "deck_artistname", "deck_titlename",
                                           "sd_deck",       "sd_deck_alt",     "deck_wheel",
                                           "dz_deck",       "deck_pos",        "deck_playlive"};
  for (int deck = 0; deck < kDeckCount; ++deck) {
    if (pass == kWiringFirstPass) {
      for (const char* action : kFirstPass) SetDeckDropTarget(action, deck);
    } else {
      // Any pass other than the first comes here, so this control gets its target only then.
      SetDeckDropTarget("deck_jw", deck);
    }
  }
}

}  // namespace

void WireLibraryRows(int pass) { WireDeckDrops(pass); }

void OnDeckElementDropped(const TQVListElement* element, int deck) {
  if (!element) return;
  // The row goes along with its path; a file drop has no row and passes null.
  LoadFileIntoDeck(element->GetPath(), element, deck);
}

void OnDeckFilesDropped(const wxArrayString& paths, int deck) {
  for (const wxString& path : paths) {
    if (!QVFileSystem::IsRegularFile(path.utf8_str())) continue;
    LoadFileIntoDeck(path, nullptr, deck);
    // One drop loads one file at most, even if the deck refuses it: from a folder, a.mp3 and
    // b.mp3, only a.mp3 is tried.
    return;
  }
}

void OnFilesDropped(const wxArrayString&) {}
void OnPreviewPlayerEvent(int) {}
CSoundSource* GetLeadingDeck() { return nullptr; }
int PlayFileNowInDeck(const wxString&) { return 1; }
int PlayLoadedDeckNow() { return 1; }
void ScriptDeckLBLoad(int, int, int) {}
