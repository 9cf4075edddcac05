#pragma once
// What the skin loader needs of the control table, the skin windows, the
// groups and named elements, and of the subsystems above the skin layer
// (video previews, skin script, effect and sampler panels, preferences
// dialog). By default the loader works on the program's own tables
// (SkinTableHost); tests install a host of their own. GUI thread only.
#include <string>

#include "skin/windows/QVBaseWindow.h"

class QVAttributeBag;
class wxWindow;

// A group created by a named element, as the loader walks into it.
class SkinLoaderGroup {
 public:
  virtual ~SkinLoaderGroup() = default;
  // Page index (0 to 9), or null when the group has no such page.
  virtual wxWindow* GetPanel(int page) = 0;
  virtual int ChildPosAbsolute() = 0;
  virtual int PosX() = 0;
  virtual int PosY() = 0;
};

enum class SkinTemplateKind { Button, Slider, Textarea };

class SkinLoaderHost {
 public:
  virtual ~SkinLoaderHost() = default;

  // Control table: slot 0 to 2,999, null when empty.
  virtual wxWindow* GetControlSlot(int slot) = 0;
  // 1 when the window is a skin control (a QVCustomControl).
  virtual int IsSkinControl(wxWindow* control) = 0;
  virtual int IsReparentable(wxWindow* control) = 0;
  virtual void ClearLoaded(wxWindow* control) = 0;
  virtual int IsLoaded(wxWindow* control) = 0;
  // The control's LoadFromXml: places it, reads its look and sets its loaded
  // flag.
  virtual void LoadControl(wxWindow* control, const QVAttributeBag& bag) = 0;

  // Skin window of kind 0 to 3, or null.
  virtual wxWindow* GetSkinWindow(int kind) = 0;
  // The window's ApplySkinWindow; returns its dialog flag.
  virtual int ApplySkinWindow(int kind, const TQVSkinWindowRecord& record) = 0;
  // The main window's stored screen x (-1 when the skin gave none).
  virtual int MainWindowStoredPosX() = 0;
  // Loads the skin picture into the shared back buffer; 0 when unreadable.
  virtual int LoadSkinBitmap(const char* path) = 0;

  // Named elements: destroys the previous skin's named controls and groups.
  virtual void DestroyNamedElements() = 0;
  // Creates a named element; returns the group it made, else null. The script
  // text collects its handlers.
  virtual SkinLoaderGroup* CreateSkinElement(const char* elementName, const char* action,
                                             const QVAttributeBag& bag, wxWindow* parent,
                                             wxWindow* window, std::string* script) = 0;
  // The main tabbed group reads the `big_tab` element.
  virtual void LoadMainGroup(const QVAttributeBag& bag) = 0;

  // The template's consumers: the effect parameter panels and the sampler
  // slot panels. The bag lives as long as the skin.
  virtual void SetTemplate(SkinTemplateKind kind, const QVAttributeBag* bag) = 0;

  virtual void PlaceVideoPreviews(int show, int x, int y, int width, int height,
                                  wxWindow* parent) = 0;
  virtual int IsVideoOutputOn() = 0;
  // Evaluates the skin's script in a fresh script context.
  virtual void LoadSkinScript(const std::string& script) = 0;
  // Raises the preferences dialog above the main window when it is shown.
  virtual void RaisePreferencesDialog() = 0;
};

// The installed host, never null: the control-table host unless another is
// installed.
SkinLoaderHost& GetSkinLoaderHost();
// Installs host (null: the control-table host); returns the one it replaces
// (null when that was the control-table host). The caller keeps ownership.
SkinLoaderHost* SetSkinLoaderHost(SkinLoaderHost* host);
