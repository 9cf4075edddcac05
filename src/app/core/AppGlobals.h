#pragma once
// The long-lived objects of a run, one global slot each (null before
// start-up creates them and after shutdown deletes them). Decks, samplers,
// the pre-listen player and the mixer keep the engine's own slots (g_decks,
// g_samplers, g_previewPlayer, g_mixer). GUI thread, except where noted.
#include <atomic>

#include "audio/deck/SoundSource.h"
#include "audio/players/CSamplerPlayer.h"

class QVMainWindow;
class CEffectDynamics;
class CLiveInputSource;
class CQVMixerChannel;
class CQVAudioRouter;
class CTrackAnalyzer;
class QVLockedList;
class QVPeriodicThread;
class QVPreferences;
class CQVSamplerSlotPanel;
class wxWindow;

extern QVMainWindow* g_mainWindow;
extern CEffectDynamics* g_masterDynamics;
extern CLiveInputSource* g_lineInputs[kDeckCount];
extern CLiveInputSource* g_micInput;
extern CQVMixerChannel* g_deckChannels[kDeckCount];
extern CQVMixerChannel* g_micChannel;
extern CQVMixerChannel* g_masterChannel;
// Never created: no effect chain of its own for the sampler pads.
extern CQVMixerChannel* g_samplerFxChannel;
extern CQVAudioRouter* g_audioRouter;
extern CTrackAnalyzer* g_trackAnalyzer;
extern QVLockedList* g_analysisQueue;
extern QVLockedList* g_analysisResultQueue;
extern CQVSamplerSlotPanel* g_samplerSlotPanels[kSamplerCount];
extern QVPeriodicThread* g_guiTickThread;
extern QVPeriodicThread* g_deckUpdateThread;
extern QVPeriodicThread* g_analysisThread;
extern QVPreferences* g_preferences;
extern wxWindow* g_videoWindow;

extern int g_loadAndPlay[kDeckCount];
extern int g_slowPitchReset[kDeckCount];
extern int g_loopSlotHold[kDeckCount][5];
extern int g_cuePointHold[kDeckCount][12];
// Held search buttons (`deck_rev`, `deck_fwd`): -1 idle, counted up by the
// GUI tick while held.
extern int g_searchBackHold[kDeckCount];
extern int g_searchForwardHold[kDeckCount];
extern int g_autoMixFading;
extern int g_autoMixFadeDirection;
extern int g_autoMixFadeStep;
extern float g_autoMixFadePosition;
// Set by the poster thread, cleared by the GUI tick: at most one tick event
// waits in the queue.
extern std::atomic<int> g_guiTickPending;
// Raised by shutdown before it joins the analysis thread: the analyser stops
// at its next decoded block.
extern std::atomic<int> g_analysisStop;
// The GUI tick's counter, 0 to 9.
extern int g_guiTickCounter;
// The video-window placement countdown of the GUI tick (-1: idle; set to 0
// at the end of start-up, counted up by the video render thread while not
// negative).
extern std::atomic<int> g_videoPlacementCountdown;
// Set when start-up switched the screen saver off.
extern int g_screenSaverDisabled;
