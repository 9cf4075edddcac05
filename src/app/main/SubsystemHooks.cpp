/*
 * Joins the application core to the subsystems by filling tables of function pointers, so that
 * each side calls the other without depending on it directly. InstallSubsystemHooks sets the
 * core's own hooks first and then the tables for the channel edition, controllers, video, dialogs
 * and karaoke list. The small functions before it adapt signatures and find skin controls by name
 * at each call, so they hold no pointer across a change of skin. The one piece of state kept here
 * is g_onKaraokeTrack, the receiver of tracks dropped on the karaoke list.
 */
#include "app/main/SubsystemHooks.h"

#include "app/core/AppFolders.h"
#include "app/core/AppGlobals.h"
#include "app/core/AppSettings.h"
#include "app/core/AppSubsystemHooks.h"
#include "app/core/SkinControlAccess.h"
#include "app/handlers/AutoMix.h"
#include "app/handlers/DeckLoading.h"
#include "app/handlers/DeckTransportHandlers.h"
#include "app/handlers/LibraryHandlers.h"
#include "app/main/ChannelEditionServices.h"
#include "app/main/VenueEdition.h"
#include "app/main/EngineFunctionServices.h"
#include "app/handlers/MixerHandlers.h"
#include "audio/deck/SoundSource.h"
#include "channel/ChannelServices.h"
#include "channel/ChannelZones.h"
#include "channel/EditionSettings.h"
#include "controllers/ControllerHost.h"
#include "controllers/ControllerState.h"
#include "controllers/EngineFunctions.h"
#include "controllers/HardwareControllers.h"
#include "controllers/HidControllerActions.h"
#include "controllers/MidiDevices.h"
#include "controllers/MidiQueue.h"
#include "controllers/ScriptNatives.h"
#include "controllers/ShortcutFiles.h"
#include "controllers/Shortcuts.h"
#include "controllers/SkinScriptContext.h"
#include "dialogs/AddFilesDialog.h"
#include "dialogs/BpmDialog.h"
#include "dialogs/DialogModal.h"
#include "dialogs/ImageWindows.h"
#include "dialogs/KaraokeSingersListFrame.h"
#include "dialogs/OverlayTextCanvas.h"
#include "dialogs/PreferenceServices.h"
#include "dialogs/PreferencesSetup.h"
#include "dialogs/SmallDialogs.h"
#include "dialogs/TagEditorDialog.h"
#include "effects/EffectDynamics.h"
#include "library/CQVAbstractList.h"
#include "library/CQVBrowser.h"
#include "library/CQVDropTarget.h"
#include "library/CQVPlaylist.h"
#include "library/ITunesLibrary.h"
#include "library/LibraryControls.h"
#include "library/PlaylistCoreHooks.h"
#include "library/SongTagSaving.h"
#include "library/TQVListElement.h"
#include "skin/controls/CQVSlider.h"
#include "timecode/CLiveInputSource.h"
#include "video/OverlayItems.h"
#include "video/QVVideoFrameComposer.h"
#include "video/VideoProgramSelection.h"
#include "video/VideoPrograms.h"
#include "video/VideoState.h"
#include "video/VideoTextItems.h"
#include "video/VideoWindow.h"

namespace {

void SetMidiQueueMainWindow(wxWindow* mainWindow) { SetMidiQueueWindow(mainWindow); }

// Controller scripts come from the user's Controllers folder, then from the
// program's own "controllers" folder.
void InitControllersFromAppFolders() {
  // The folders are set before the controllers start, so that the scripts can be found during that
  // start.
  SetControllerScriptFolders(GetControllersFolder().utf8_string(),
                             GetInstallFolder().utf8_string() + "/controllers/");
  InitHardwareControllers();
}

// Messages of ports without a controller script go to the shortcuts.
void ToMidiShortcuts(const TMIDIQueueMessage& m) {
  ProcessMidiShortcut(m.controller, m.status, m.channel, m.data1, m.data2, m.timestamp);
}

// A function rather than a copied value, so the controllers read the focus as it is at the moment
// they ask.
int BrowserFocus() { return g_browserFocus; }

// The controllers read and light what the application core owns.
void InstallControllerServices() {
  TControllerStateServices state;
  state.readSettingInt = &ReadSettingInt;
  state.browserFocus = &BrowserFocus;
  state.setDeckTransportLight = &SetDeckTransportLight;
  SetControllerStateServices(&state);
  TScriptNativeServices natives;
  natives.callEngineFunction = &CallEngineFunction;
  natives.getValue = &GetControllerValueForScript;
  natives.sendMidiShort = &SendMidiShortToController;
  natives.sendMidiSysEx = &SendMidiSysExToController;
  natives.sendHid = &SendHidToController;
  natives.sendAllNotifications = &SendAllNotificationsToController;
  natives.defineHidPage = &DefineHidPageOnController;
  natives.defineHidPageDetect = &DefineHidPageDetectOnController;
  natives.defineHidPageAction = &DefineHidPageActionOnController;
  natives.callHidPageAction = &CallHidPageActionOnController;
  SetScriptNativeServices(&natives);
}

// The dialogs library sits beside the library; what its dialogs need of the
// playlist and the tag writer is lent to it here.

CQVPlaylist* ShownPlaylist() { return FindSkinControlAs<CQVPlaylist>("playlist", -1); }

// The view is looked up on every call, so the answer follows the skin: one without a "playlist"
// control gives 0.
int HasPlaylist() { return ShownPlaylist() ? 1 : 0; }

int IsPlaylistSearchActive() {
  CQVPlaylist* playlist = ShownPlaylist();
  // The view and its list are tested separately, since a view may have no list to search.
  return playlist && playlist->GetList() && playlist->GetList()->IsSearchActive() ? 1 : 0;
}

void EnablePlaylistRedraw(int enable) {
  if (CQVPlaylist* playlist = ShownPlaylist()) playlist->EnableRedraw(enable);
}

void ImportITunesIntoPlaylist() {
  CQVPlaylist* playlist = ShownPlaylist();
  if (playlist && playlist->GetList()) ImportITunesPlaylist(playlist->GetList(), 1);
}

// Row texts and list columns, one to one.
constexpr struct {
  // The pointer to member picks a text of the row, so a loop can copy in either direction: the
  // title pair joins row.title to the title column. ReadPlaylistCursorRow, WritePlaylistRow and
  // SaveRowTags all walk this table, so a pair added here reaches all three.
  wxString TTagEditorRow::*text;
  int column;
} kRowColumns[] = {
    {&TTagEditorRow::path, kColumnFileName}, {&TTagEditorRow::title, kColumnTitle},
    {&TTagEditorRow::artist, kColumnArtist}, {&TTagEditorRow::album, kColumnAlbum},
    {&TTagEditorRow::key, kColumnKey},       {&TTagEditorRow::track, kColumnTrack},
    {&TTagEditorRow::year, kColumnYear},     {&TTagEditorRow::genre, kColumnGenre},
    {&TTagEditorRow::comment, kColumnComment},
};

// Answers 1 with the cursor's position and texts. On 0 neither *index nor *row has been touched.
int ReadPlaylistCursorRow(int* index, TTagEditorRow* row) {
  CQVPlaylist* playlist = ShownPlaylist();
  if (!playlist || !playlist->GetList()) return 0;
  const int cursor = playlist->GetMainCursor();
  // Covers the empty list too: with a count of 0 even cursor 0 is refused.
  if (cursor < 0 || cursor >= playlist->GetElementCount()) return 0;
  TQVListElement element;
  // Works on a copy of the element, so editing the row in the dialog does not change the list
  // until WritePlaylistRow stores it.
  playlist->GetElementCopy(cursor, element);
  for (const auto& c : kRowColumns) row->*c.text = element.GetText(c.column);
  *index = cursor;
  return 1;
}

void WritePlaylistRow(int index, const TTagEditorRow& row) {
  CQVPlaylist* playlist = ShownPlaylist();
  // The index comes from an earlier read and the list may have become shorter since; such a write
  // is dropped.
  if (!playlist || index < 0 || index >= playlist->GetElementCount()) return;
  TQVListElement element;
  // Starts from the present element rather than an empty one, so that columns outside kRowColumns,
  // the BPM for one, keep their values when the whole element is set back.
  playlist->GetElementCopy(index, element);
  for (const auto& c : kRowColumns) element.SetText(c.column, row.*c.text);
  playlist->SetElement(index, element);
  playlist->RedrawNow();
}

// Turns the dialog's edit flags into the tag writer's column bits. The writer's own result is
// passed on unchanged.
int SaveRowTags(const TTagEditorRow& row, unsigned changed) {
  // Has no entry for the path: that text names the file to write and is not a tag, so no flag can
  // select it.
  static constexpr struct {
    unsigned edit;
    int column;
  } kEditColumns[] = {{kTagEditTitle, kColumnTitle}, {kTagEditArtist, kColumnArtist}, {kTagEditAlbum, kColumnAlbum},
                      {kTagEditKey, kColumnKey},     {kTagEditTrack, kColumnTrack},   {kTagEditYear, kColumnYear},
                      {kTagEditGenre, kColumnGenre}, {kTagEditComment, kColumnComment}};
  wxString columns[kListColumnCount];
  // Every text of the row is filled in, changed or not; the fields mask built below tells the
  // writer which columns were edited.
  for (const auto& c : kRowColumns) columns[c.column] = row.*c.text;
  unsigned fields = 0;
  // Flags for title and year, for example, give ColumnBit(kColumnTitle) | ColumnBit(kColumnYear).
  // With no flag set, fields stays 0.
  for (const auto& e : kEditColumns)
    if (changed & e.edit) fields |= ColumnBit(e.column);
  return SaveMp3TagsSafely(row.path, columns, fields);
}

// What the settings change of the core, the library and the controllers.

void StartAutoMixTransition() { AutoMixSkip(0, 0, -1); }

void SetMasterLimiter(int on) {
  // There may be no dynamics object yet; the switch is then ignored and not remembered here.
  if (!g_masterDynamics) return;
  if (on == 0) {
    g_masterDynamics->Deactivate();
  } else {
    // Any nonzero value switches the limiter on. Reset comes before Activate, so each switch-on
    // begins from the reset state, even when the limiter was already active.
    g_masterDynamics->Reset();
    g_masterDynamics->Activate();
  }
}

void SetLineInputsTimecodeType(int type) {
  // Slots may be empty. The type reaches only the inputs that exist now, and one created later has
  // to get it elsewhere.
  for (CLiveInputSource* input : g_lineInputs)
    if (input) input->SetTimecodeType(type);
}

void SetRememberHistory(int on) {
  // The value goes straight into the browser's own field; without a browser nothing keeps it here.
  if (auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1)) browser->FRememberHistory = on;
}

void SetSearchAllLists(int on) {
  if (auto* browser = FindSkinControlAs<CQVBrowser>("browser", -1)) browser->SetSearchAllLists(on);
}

void SetPlaylistFontAdjust(int value) {
  if (CQVPlaylist* playlist = ShownPlaylist()) playlist->SetFontSizeAdjust(value, 0);
}

// The preferences go through NotifyControllerState, whereas the core's setControllerState hook is
// bound to SetControllerState. Keep the two apart when changing either.
void SetControllerStateValue(const char* name, int deck, int value) { NotifyControllerState(name, deck, value); }

int HidDeviceName(int index, char* out) {
  GetHidDeviceName(index, out);
  // The result, not the text in out, tells whether the index named a device: with two devices 0
  // and 1 answer 1, while 2 and -1 answer 0.
  return index >= 0 && index < GetHidDeviceCount() ? 1 : 0;
}

void InstallPreferenceServices() {
  TPreferenceServices services;
  services.midiInputCount = &GetMidiInDeviceCount;
  services.midiInputName = &GetMidiInDeviceName;
  services.isMidiInputScripted = &IsMidiInputScripted;
  services.hidDeviceCount = &GetHidDeviceCount;
  services.hidDeviceName = &HidDeviceName;
  services.isHidDeviceScripted = &IsHidDeviceScripted;
  services.setControllerState = &SetControllerStateValue;
  services.setDeckKeyLock = &SetDeckKeyLock;
  services.startAutoMixTransition = &StartAutoMixTransition;
  services.setMasterLimiter = &SetMasterLimiter;
  services.setTimecodeType = &SetLineInputsTimecodeType;
  services.setRememberHistory = &SetRememberHistory;
  services.setSearchAllLists = &SetSearchAllLists;
  services.setPlaylistFontAdjust = &SetPlaylistFontAdjust;
  SetPreferenceServices(&services);
}

void InstallDialogServices() {
  // Some entries are the library's own click handlers, so the dialog's buttons take the same path
  // as those handlers do elsewhere. The others adapt the playlist view, which may be absent.
  TAddFilesServices add;
  add.addFiles = &AddFilesFromDialog;
  add.addFolder = &OnAddDirClick;
  add.loadList = &OnListLoadClick;
  add.stopSearch = &OnSearchStopPress;
  add.importITunes = &ImportITunesIntoPlaylist;
  add.hasPlaylist = &HasPlaylist;
  add.isSearchActive = &IsPlaylistSearchActive;
  add.enablePlaylistRedraw = &EnablePlaylistRedraw;
  SetAddFilesServices(&add);

  TTagEditorServices tags;
  tags.readCursorRow = &ReadPlaylistCursorRow;
  tags.writeRow = &WritePlaylistRow;
  tags.saveMp3Tags = &SaveRowTags;
  SetTagEditorServices(&tags);

  // The playlist's context menu opens the same two dialogs.
  TPlaylistCoreHooks playlistHooks = GetPlaylistCoreHooks();
  // Only these two entries are replaced in the set just read, which is then stored whole. Starting
  // from an empty set would wipe the playlist hooks that others had installed.
  playlistHooks.runAddFilesDialog = &RunAddFilesDialog;
  playlistHooks.runTagEditorDialog = &RunTagEditorDialog;
  SetPlaylistCoreHooks(&playlistHooks);
}

// The venue edition reaches the application's store, views and sliders.
QVPreferences* EditionPreferences() { return g_preferences; }
int EditionHasMainWindow() { return g_mainWindow ? 1 : 0; }
// Takes the view's name, unlike ShownPlaylist, so the edition can reach playlist views other than
// "playlist". Null when the skin has none of that name.
CQVPlaylist* EditionPlaylistView(const char* name) { return FindSkinControlAs<CQVPlaylist>(name, -1); }
wxString EditionPlaylistsFolder() { return GetPlaylistsFolder(); }
void EditionDeckVolume(int deck, int value) {
  // The volume is set by moving the skin's slider, so the control shows it as well. In a skin
  // without that slider the call has no effect.
  if (auto* slider = FindSkinControlAs<CQVSlider>("deck_volume", deck)) slider->SetValue(value, 1);
}
// The range test protects the array access; a deck within the range can still be null, so the
// caller has to test the result.
CSoundSource* EditionDeck(int deck) { return deck >= 0 && deck < kDeckCount ? g_decks[deck] : nullptr; }
int EditionCrossfader() {
  // The window is tested before the lookup. As in the other crossfader reader, 0 also stands for a
  // crossfader that is not there.
  auto* slider = g_mainWindow ? FindSkinControlAs<CQVSlider>("crossfader", -1) : nullptr;
  return slider ? slider->GetValue() : 0;
}
void EditionPreferencesDialog() { ShowPreferencesDialog(-1, -1, -1); }

void InstallChannelServices() {
  TChannelServices services;
  services.preferences = &EditionPreferences;
  services.hasMainWindow = &EditionHasMainWindow;
  services.findPlaylistView = &EditionPlaylistView;
  services.playlistsFolder = &EditionPlaylistsFolder;
  services.setDeckVolume = &EditionDeckVolume;
  services.deck = &EditionDeck;
  services.crossfader = &EditionCrossfader;
  services.showPreferences = &EditionPreferencesDialog;
  SetChannelServices(&services);
}

// The karaoke singers list loads into the decks and takes tracks dropped
// from the library's lists.

int IsKaraokeDeckBusy(int deck) {
  CSoundSource* source = deck >= 0 && deck < kDeckCount ? g_decks[deck] : nullptr;
  // A deck is busy only while it plays something longer than kKaraokeBusySongFrames. A paused song
  // does not count, nor does a short sound, nor one exactly as long as the limit.
  return source && source->IsPlaying() && source->GetLength() > kKaraokeBusySongFrames ? 1 : 0;
}

int LoadKaraokeSinger(const TKaraokeSinger& singer, int deck) {
  // The element carries the singer's artist and title along with the file, so these texts need not
  // come from the file itself. It lives only for this call.
  TQVListElement element;
  element.SetText(kColumnFileName, singer.file);
  element.SetText(kColumnArtist, singer.artist);
  element.SetText(kColumnTitle, singer.title);
  return LoadFileIntoDeck(singer.file, &element, deck);
}

// One receiver for the whole program: a later AttachKaraokeTrackDrop replaces it for targets
// attached earlier too.
void (*g_onKaraokeTrack)(wxWindow* frame, const TKaraokeSinger& track) = nullptr;

// Turns a library element into a karaoke track with just file, artist and title. The remaining
// arguments, the position among them, are not used, so where the track lands is up to the
// receiver.
void OnKaraokeElementDropped(TQVListElement* element, void* window, int, int, int, int, CQVPlaylist*) {
  if (!element || !window || !g_onKaraokeTrack) return;
  TKaraokeSinger track;
  track.file = element->GetText(kColumnFileName);
  track.artist = element->GetText(kColumnArtist);
  track.title = element->GetText(kColumnTitle);
  // The cast back from void* holds only if the drop target stored its window as a wxWindow*; keep
  // that type when changing the target.
  g_onKaraokeTrack(static_cast<wxWindow*>(window), track);
}

void AttachKaraokeTrackDrop(wxWindow* window, wxWindow* frame,
                            void (*onTrack)(wxWindow* frame, const TKaraokeSinger& track)) {
  // Set before the target is attached, so that the first drop already finds its receiver.
  g_onKaraokeTrack = onTrack;
  // The two windows have different parts: drops are accepted over window, but the target is built
  // with frame, the one meant to be handed back to the callback.
  auto* target = new CQVDropTarget(frame, -1);
  target->FElementCallback = &OnKaraokeElementDropped;
  // SetDropTarget takes ownership of the target and deletes the one the window had before, so it
  // must not be deleted here.
  window->SetDropTarget(target);
}

void InstallKaraokeServices() {
  TKaraokeSingersServices services;
  services.isDeckBusy = &IsKaraokeDeckBusy;
  services.loadIntoDeck = &LoadKaraokeSinger;
  services.attachTrackDrop = &AttachKaraokeTrackDrop;
  SetKaraokeSingersServices(&services);
  // Serves the overlay texts rather than the singers list: from here on they are drawn by the
  // canvas renderer from the dialogs.
  SetOverlayTextRenderer(&RenderOverlayTextOnCanvas);
}

}  // namespace

void InstallSubsystemHooks() {
  // Only addresses are stored in this table, so none of these functions runs until the core calls
  // its hook. A function bound here must keep the signature its field declares.
  TAppSubsystemHooks hooks;
  hooks.enumerateMidiDevices = &EnumerateMidiDevices;
  hooks.initHardwareControllers = &InitControllersFromAppFolders;
  hooks.deinitHardwareControllers = &DeinitHardwareControllers;
  hooks.tickHardwareControllers = &TickHardwareControllers;
  hooks.setControllerState = &SetControllerState;
  hooks.sendControllerStateChanges = &SendControllerStateChanges;
  hooks.loadKeyboardShortcuts = &LoadKeyboardShortcuts;
  hooks.saveKeyboardShortcuts = &SaveKeyboardShortcuts;
  hooks.loadMidiShortcuts = &LoadMidiShortcuts;
  hooks.saveMidiShortcuts = &SaveMidiShortcuts;
  hooks.processMidiQueue = &ProcessMidiQueue;
  hooks.setMidiQueueWindow = &SetMidiQueueMainWindow;
  hooks.processKeyboardShortcut = &OnKeyboardShortcutEvent;
  hooks.setLearnMode = &OnLearnButton;
  hooks.isLearnMode = &IsLearnMode;
  hooks.finishMidiLearnNote = &FinishMidiLearnNote;
  hooks.resetLearnKeySlot = &ResetLearnKeySlot;
  hooks.onDeckJogWheelSlider = &OnDeckJogWheelSlider;
  hooks.initPreferences = &InitPreferences;
  hooks.destroyPreferencesDialog = &DestroyPreferencesDialog;
  hooks.showPreferencesDialog = &ShowPreferencesDialog;
  hooks.onAudioDevicesChanged = &OnAudioDevicesChanged;
  hooks.raisePreferencesDialog = &RaisePreferencesDialog;
  hooks.showAboutBox = &ShowAboutBox;
  hooks.runAddFilesDialog = &RunAddFilesDialog;
  hooks.isStartupAdviceEnabled = &IsStartupGreetingEnabled;
  hooks.runTagEditorDialog = &RunTagEditorDialog;
  hooks.onDeckEditBpmClick = &OnDeckEditBpmClick;
  hooks.createPictureFrame = &CreatePictureFrame;
  hooks.createInfoWindow = &CreateInfoWindow;
  hooks.createVideoWindow = &CreateVideoWindow;
  hooks.destroyVideoWindow = &DestroyVideoWindow;
  hooks.getVideoWindowRect = &GetVideoWindowRect;
  hooks.setVideoWindowRect = &SetVideoWindowRect;
  hooks.setVideoEnabled = &SetVideoEnabled;
  hooks.isVideoEnabled = &IsVideoEnabled;
  hooks.placeVideoPreviews = &PlaceVideoPreviews;
  // Showing the window, enabling video and enabling its output are separate hooks with separate
  // functions; the similar names are easy to mix up when rebinding one.
  hooks.enableVideoOutput = &EnableVideoOutput;
  hooks.setVideoCrossfader = &SetVideoCrossfader;
  hooks.getVideoEffectCount = &GetVideoEffectCount;
  hooks.getVideoEffectName = &GetVideoEffectName;
  hooks.getVideoTransitionCount = &GetVideoTransitionCount;
  hooks.getVideoTransitionName = &GetVideoTransitionName;
  // Bound to the deck's effect selection, although the field's name does not mention a deck.
  hooks.setVideoEffect = &SelectDeckVideoEffect;
  hooks.setVideoTransition = &SetVideoTransition;
  hooks.isVideoOutputDisabled = &IsVideoOutputDisabledByEdition;
  hooks.editionGainOffsetDb = &EditionGainOffsetDb;
  hooks.isZoneAutoMixOn = &IsZoneAutoMixOn;
  hooks.onKaraokeSingersClick = &OnKaraokeSingersClick;
  hooks.setVideoTextVisible = &SetVideoTextVisible;
  hooks.setChannelEditionWindow = &SetChannelEditionWindow;
  hooks.processGuiSyncQueue = &ProcessGuiSyncQueue;
  // The channel edition's start and tick lead to the venue edition. The command server is not
  // started by the installation below, which only registers callbacks.
  hooks.startChannelEdition = &StartVenueEdition;
  hooks.tickChannelEdition = &TickVenueEdition;
  // The core's table is handed over complete, before the subsystems get theirs.
  SetAppSubsystemHooks(&hooks);
  InstallChannelEditionServices();
  InstallSkinScriptContext();
  InstallControllerServices();
  InstallEngineFunctionServices();
  // The video side counts its passes into the core's placement countdown and
  // switches the skin's enable-video buttons.
  SetVideoPlacementCounter(&g_videoPlacementCountdown);
  SetVideoButtonsSwitch(&ShowVideoButtons);
  SetVideoFrameDrawer(GetVideoFrameComposer());
  TMidiQueueRoutes routes;
  // Two ways for queued MIDI messages: those for a scripted controller go to its script, the
  // others through ToMidiShortcuts to the shortcut table.
  routes.toController = &RouteMidiQueueMessage;
  routes.toShortcuts = &ToMidiShortcuts;
  SetMidiQueueRoutes(routes);
  InstallDialogServices();
  InstallPreferenceServices();
  InstallKaraokeServices();
  RegisterLibraryControls();
  // The edition's access functions use globals and skin controls only when called, so they can be
  // installed before a main window exists; EditionHasMainWindow tells when there is one.
  InstallChannelServices();
}
