#pragma once
// Loading a skin: one XML file and one picture of the same base name beside
// it. A load never creates or deletes the controls of the action table; it
// hides all of them, then moves, sizes, restyles and shows those the skin
// names. GUI thread only.
#include <string>

#include "common/QVAttributeBag.h"
#include "common/XmlForward.h"

class wxWindow;
class wxSize;
class SkinLoaderGroup;

constexpr int kSkinScriptBytes = 65536;
constexpr int kSkinPathMaxChars = 299;
constexpr int kSkinNameMaxChars = 127;

// Templates of the buttons, sliders and texts that generated panels create.
// They exist (with the defaults) from the first use on, so a start without a
// skin still styles those panels.
extern QVAttributeBag g_buttonTemplate;
extern QVAttributeBag g_sliderTemplate;
extern QVAttributeBag g_textareaTemplate;
extern int g_buttonTemplateDefined;
extern int g_sliderTemplateDefined;
extern int g_textareaTemplateDefined;

// Design size of the current skin (800 x 600 when the skin gives none).
extern int g_skinScreenWidth;
extern int g_skinScreenHeight;
// The skin's "dontuselabelsontimepitch".
extern int g_skinNoTimePitchLabels;
// Set when a load went full screen; the next GUI tick asks once more and
// clears it.
extern int g_skinFullScreenRequest;

// Builds the default templates and hands them to their consumers; called once
// by the application before any panel is built (LoadSkin does it too).
void InitSkinLoader();

// The current display mode's size of the display showing window (the primary
// display for null). Where the toolkit reports no mode (X servers without
// mode extensions) the display's size stands in: modes are never switched here.
wxSize GetCurrentDisplaySize(wxWindow* window);

void LoadSkin(const char* path, wxWindow* mainWindow);
// The zone's playlist view (`lh_playlist`) belongs to the venue edition: a
// skin may place it, but it shows only while this is set (now and after
// every later load), on the library page when the skin lays it over the
// tabbed area. Off until the edition starts.
void SetSkinZoneViewShown(int shown);
// Walks a list of sibling elements (recursive through named groups).
void ParseSkinElements(xmlNode* first, SkinLoaderGroup* group, wxWindow* window,
                       int targetVersion, std::string* script);
// Builds the default template for each flag that is 0 and sets the flag.
void ApplySkinTemplates(int buttonDefined, int sliderDefined, int textareaDefined);
// Control callback of "maximize" and "maximize2": windowed <-> full screen.
void ToggleFullScreen(int value, int userData, int deck);

// The video-preview placement of the last load.
struct TQVVideoPreviewPlacement {
  int placed = 0;
  int posx = -1;
  int posy = -1;
  int width = -1;
  int height = -1;
  wxWindow* parent = nullptr;
};
const TQVVideoPreviewPlacement& GetVideoPreviewPlacement();
