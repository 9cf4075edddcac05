#pragma once
// The control factory: one control of a control type, and the whole control
// set of the main window. GUI thread only.
class QVCustomControl;
class QVMainWindow;
class wxWindow;

// Control ids with a fixed role.
constexpr int kLearnButtonId = 52;
constexpr int kDialogOkId = 214;
constexpr int kDialogCancelId = 215;
constexpr int kDialogMessageId = 216;
constexpr int kDialogInputId = 217;
constexpr int kPlaylistId = 420;
constexpr int kSecondPlaylistId = 421;
constexpr int kBrowserId = 422;

// A hidden child of parent of the class for controlType, with the learn set-up
// of its type; null for a type that creates nothing. window is not used.
QVCustomControl* CreateSkinControl(int controlType, wxWindow* parent, int controlId, int deck,
                                   wxWindow* window);
// Every control of the action table into g_controls, the main group with its
// panels, the "Confirm" dialog with its four controls, the learn set-up and
// the wheel targets. Called once by the main window's constructor.
void CreateAllSkinControls(QVMainWindow* mainWindow);
// The browser rebuilds its drive nodes, when the main window and it exist.
void RefreshBrowserDrives();

// The playlist and browser controls belong to the library layer above this
// one; it installs their creators. Until then both types create a bare
// control that draws nothing.
struct TListControlCreators {
  QVCustomControl* (*createPlaylist)(wxWindow* parent, int controlId, int deck) = nullptr;
  // playlist: the control at the main playlist's slot, or null.
  QVCustomControl* (*createBrowser)(wxWindow* parent, int controlId, int deck,
                                    QVCustomControl* playlist) = nullptr;
  void (*rebuildBrowserTree)(QVCustomControl* browser) = nullptr;
};
void SetListControlCreators(const TListControlCreators& creators);

// Control callbacks (value, user data, deck) on the main window.
void OnMinimizeButton(int value, int userData, int deck);
void OnCloseButton(int value, int userData, int deck);
void EmptyButtonCallback(int value, int userData, int deck);
