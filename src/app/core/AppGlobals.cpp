/*
 * Defines the shared slots and counters through which start-up, the GUI tick, the worker threads
 * and shutdown reach the same objects. Pointers start null, which code such as the GUI tick and
 * shutdown tests before use. The atomics are the values that cross threads.
 */
#include "app/core/AppGlobals.h"

QVMainWindow* g_mainWindow = nullptr;
CEffectDynamics* g_masterDynamics = nullptr;
CLiveInputSource* g_lineInputs[kDeckCount] = {};
CLiveInputSource* g_micInput = nullptr;
CQVMixerChannel* g_deckChannels[kDeckCount] = {};
CQVMixerChannel* g_micChannel = nullptr;
CQVMixerChannel* g_masterChannel = nullptr;
CQVMixerChannel* g_samplerFxChannel = nullptr;
CQVAudioRouter* g_audioRouter = nullptr;
CTrackAnalyzer* g_trackAnalyzer = nullptr;
QVLockedList* g_analysisQueue = nullptr;
QVLockedList* g_analysisResultQueue = nullptr;
CQVSamplerSlotPanel* g_samplerSlotPanels[kSamplerCount] = {};
QVPeriodicThread* g_guiTickThread = nullptr;
QVPeriodicThread* g_deckUpdateThread = nullptr;
QVPeriodicThread* g_analysisThread = nullptr;
QVPreferences* g_preferences = nullptr;
wxWindow* g_videoWindow = nullptr;

int g_loadAndPlay[kDeckCount] = {};
int g_slowPitchReset[kDeckCount] = {};
// Hold counters start idle (-1).
#define HM_IDLE5 {-1, -1, -1, -1, -1}
#define HM_IDLE12 {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}
// One initialiser per deck: a row left out would start at 0, which is not idle.
int g_loopSlotHold[kDeckCount][5] = {HM_IDLE5, HM_IDLE5, HM_IDLE5, HM_IDLE5};
int g_cuePointHold[kDeckCount][12] = {HM_IDLE12, HM_IDLE12, HM_IDLE12, HM_IDLE12};
#undef HM_IDLE5
#undef HM_IDLE12
// Spelled out per deck for the same reason, as omitted elements become 0.
int g_searchBackHold[kDeckCount] = {-1, -1, -1, -1};
int g_searchForwardHold[kDeckCount] = {-1, -1, -1, -1};
int g_autoMixFading = 0;
int g_autoMixFadeDirection = 0;
int g_autoMixFadeStep = 0;
float g_autoMixFadePosition = 0.0f;
std::atomic<int> g_guiTickPending{0};
std::atomic<int> g_analysisStop{0};
int g_guiTickCounter = 0;
// Has to start negative, because from 0 upwards the countdown counts as running.
std::atomic<int> g_videoPlacementCountdown{-1};
int g_screenSaverDisabled = 0;
