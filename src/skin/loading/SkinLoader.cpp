/*
 * Reads a skin file and applies it to the existing controls. LoadSkin checks the file and its
 * picture, returns all controls to a neutral hidden state, walks the window elements with
 * ParseSkinElements and shows the main window again. The parser places known actions through
 * PlaceControl, creates named elements through the host and descends into groups. SkinLoaderHost
 * does the work on concrete controls, while this code keeps the templates, the video preview's
 * place and the full-screen state. The order inside LoadSkin matters, since old groups are
 * destroyed and controls must have left them by then.
 */
#include "skin/loading/SkinLoader.h"

#include <libxml/tree.h>
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/DebugLog.h"
#include "common/QVFileSystem.h"
#include "common/XmlAttributes.h"
#include "common/XmlFile.h"
#include "skin/windows/MainWindowLookup.h"
#include "skin/windows/QVBaseWindow.h"
#include "skin/windows/QVCustomGroup.h"
#include "skin/windows/QVCustomPanel.h"
#include "skin/windows/SkinControlTable.h"
#include "skin/vocabulary/LegacyControlNames.h"
#include "skin/vocabulary/SkinActions.h"
#include "skin/loading/SkinLoaderHost.h"

// SetTemplate gives the host the addresses of these three bags, so they must stay in place for the
// whole run.
QVAttributeBag g_buttonTemplate;
QVAttributeBag g_sliderTemplate;
QVAttributeBag g_textareaTemplate;
// LoadSkin clears the three flags and SetTemplate sets them. A 0 after parsing means the skin
// brought no such template and needs the default.
int g_buttonTemplateDefined = 0;
int g_sliderTemplateDefined = 0;
int g_textareaTemplateDefined = 0;
// The size the current skin was designed for, changed only after its elements are parsed.
int g_skinScreenWidth = 800;
int g_skinScreenHeight = 600;
int g_skinNoTimePitchLabels = 0;
int g_skinFullScreenRequest = 0;

namespace {

constexpr int kActionButtonTemplate = 1;
constexpr int kActionEnableVideo = 68;
constexpr int kActionEnableKaraoke = 69;
constexpr int kActionVideoPreview = 222;
constexpr int kActionSliderTemplate = 225;
constexpr int kActionTextareaTemplate = 289;
constexpr int kActionZonePlaylist = 421;  // "lh_playlist"
// An id above this is handled like an unknown name in ParseSkinElements.
constexpr int kLastAction = 422;
constexpr int kMaxDeck = 3;

TQVVideoPreviewPlacement g_videoPreview;
// Outlives a skin change: LoadSkin applies it again to the new skin at its end.
int g_zoneViewShown = 0;

// The display size saved when the main window went full screen. Kept for
// the record only: the mode is never switched, so nothing is restored.
struct SavedMode {
  int width = 0;
  int height = 0;
} g_savedMode;

// Where the main window stood, and its size, before it went full screen:
// leaving full screen puts it back (the window keeps the full screen's size
// otherwise, with an unpainted area beside the skin).
wxRect g_windowedFrame;

// ToggleFullScreen is a control callback without a window argument; through this it acts on the
// window of the last load.
wxWindow* g_loadingMainWindow = nullptr;

wxTopLevelWindow* AsTopLevel(wxWindow* window) { return wxDynamicCast(window, wxTopLevelWindow); }

// The window of the last load; before any load, the application's.
wxWindow* CurrentMainWindow() { return g_loadingMainWindow ? g_loadingMainWindow : GetMainWindow(); }


// Bag to the template and its two consumers.
void SetTemplate(SkinTemplateKind kind, const QVAttributeBag& bag) {
  QVAttributeBag* target = kind == SkinTemplateKind::Button   ? &g_buttonTemplate
                           : kind == SkinTemplateKind::Slider ? &g_sliderTemplate
                                                              : &g_textareaTemplate;
  int* defined = kind == SkinTemplateKind::Button   ? &g_buttonTemplateDefined
                 : kind == SkinTemplateKind::Slider ? &g_sliderTemplateDefined
                                                    : &g_textareaTemplateDefined;
  // The caller's bag is usually a local one, or is reused for the next element, so its content is
  // copied before the host gets the address of the lasting bag. The test avoids copying a bag onto
  // itself.
  if (target != &bag) *target = bag;
  GetSkinLoaderHost().SetTemplate(kind, target);
  *defined = 1;
}

struct Pair {
  const char* name;
  const char* value;
};

void FillDefaultTemplate(SkinTemplateKind kind, const char* action, const Pair* pairs, int count) {
  QVAttributeBag bag;
  bag.Add("action", action);
  bag.Add("graphics_mode", "1");
  bag.Add("width", "100");
  bag.Add("height", "10");
  bag.Add("posx", "0");
  bag.Add("posy", "0");
  // The kind's own attributes follow the common ones; none of the default lists repeats a name set
  // above.
  for (int i = 0; i < count; ++i) bag.Add(pairs[i].name, pairs[i].value);
  SetTemplate(kind, bag);
}

void ReadWindowAttrs(const xmlNode* node, TQVSkinWindowRecord& attrs) {
  attrs.width = GetXmlAttrInt(node, "width", nullptr);
  attrs.height = GetXmlAttrInt(node, "height", nullptr);
  attrs.upx = GetXmlAttrInt(node, "upx", nullptr);
  attrs.upy = GetXmlAttrInt(node, "upy", nullptr);
  attrs.posx = GetXmlAttrInt(node, "posx", nullptr);
  attrs.posy = GetXmlAttrInt(node, "posy", nullptr);
  attrs.useColors = GetXmlAttrBool(node, "usecolors", nullptr);
  GetXmlAttrWxColour(attrs.backColor, node, "backcolor", nullptr);
  GetXmlAttrWxColour(attrs.borderColor, node, "bordercolor", nullptr);
  attrs.dialog = GetXmlAttrBool(node, "dialog", nullptr);
}

// Copies at most kSkinNameMaxChars bytes, cut at a character boundary.
std::string CutName(const char* text) {
  // Null gives an empty name. In a longer one the cut moves back over continuation bytes, so a
  // character that crosses the limit is dropped as a whole.
  std::string out = text ? text : "";
  if (out.size() > static_cast<size_t>(kSkinNameMaxChars)) {
    size_t cut = kSkinNameMaxChars;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

// Every attribute of the element into the bag (the bag keeps 100).
void CollectAttributes(const xmlNode* node, QVAttributeBag& bag) {
  // The parser uses one bag for all siblings; without this, attributes of the element before would
  // show up in the next.
  bag.Clear();
  for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
    XmlText value(xmlGetProp(const_cast<xmlNode*>(node), attr->name));
    bag.Add(reinterpret_cast<const char*>(attr->name), value ? XmlChars(value) : "");
  }
}

// A position inside a group from the skin's absolute one. Both come from
// the skin file: the difference is held to the int range, not wrapped.
int RelativeTo(int position, int origin) {
  // A control at 120 in a group at 100 gets 20. INT_MIN less an origin of 1 would overflow an int;
  // in 64 bits it is computed exactly and then held at INT_MIN.
  const long long relative = static_cast<long long>(position) - origin;
  return static_cast<int>(std::clamp<long long>(relative, INT_MIN, INT_MAX));
}

int HasBagValue(const QVAttributeBag& bag, const char* name) {
  char probe[4];
  // The default is a character XML 1.0 does not allow in a file, so getting it back means the
  // attribute is missing. Four bytes are enough, as only the first two are looked at.
  bag.GetString(name, probe, sizeof probe, "\x01");
  return !(probe[0] == '\x01' && probe[1] == 0);
}

void PlaceControl(int id, int deck, const QVAttributeBag& bag, wxWindow* target,
                  wxWindow* window) {
  SkinLoaderHost& host = GetSkinLoaderHost();
  // The deck comes from the skin file: only -1 (global) and 0 to 3 index the
  // control table.
  if (deck < -1 || deck > kMaxDeck) return;
  const int slot = ControlSlot(id, deck);
  if (slot < 0 || slot >= kControlTableSize) return;
  wxWindow* control = host.GetControlSlot(slot);
  // The action is known but has no control in this slot: the element is ignored.
  if (control == nullptr) return;
  const int isSkinControl = host.IsSkinControl(control);
  if (control->GetParent() == target) {
    if (control->GetParent() != window) control->Reparent(window);
  } else if (!isSkinControl || host.IsReparentable(control)) {
    // Windows that are no skin controls move freely; a skin control moves only if the host calls
    // it reparentable, which keeps fixed ones such as the lists on their page.
    control->Reparent(target);
  }
  // Comes after any change of parent, because a child window's position counts from its parent.
  if (isSkinControl) host.LoadControl(control, bag);
}

}  // namespace

const TQVVideoPreviewPlacement& GetVideoPreviewPlacement() { return g_videoPreview; }

wxSize GetCurrentDisplaySize(wxWindow* window) {
  // No window means display 0. A window that lies on no display gives wxNOT_FOUND and is treated
  // the same way.
  int index = window ? wxDisplay::GetFromWindow(window) : 0;
  if (index == wxNOT_FOUND || index < 0 || static_cast<unsigned>(index) >= wxDisplay::GetCount())
    index = 0;
  const wxDisplay display(static_cast<unsigned>(index));
  const wxVideoMode mode = display.GetCurrentMode();
  // Where the mode reports no size, the display's rectangle is used instead.
  if (mode.GetWidth() > 0 && mode.GetHeight() > 0) return wxSize(mode.GetWidth(), mode.GetHeight());
  return display.GetGeometry().GetSize();
}

// Fills in only the templates whose flag is 0. Since SetTemplate then sets the flag, a second call
// with the global flags changes nothing.
void ApplySkinTemplates(int buttonDefined, int sliderDefined, int textareaDefined) {
  if (!buttonDefined) {
    static const Pair kButton[] = {
        {"isswitch", "yes"},           {"showlabel", "yes"},          {"fontcolor", "#AAAAAA"},
        {"fontcolorpressed", "#FFFFFF"}, {"fontcolorswitched", "#FFFFFF"}, {"fontsize", "3"},
        {"fontalign", "center"},       {"backcolor", "#333333"},      {"backcolorover", "#606060"},
        {"backcolordown", "#333333"},  {"backcolorsel", "#FF583F"},   {"backcoloroversel", "#FF381F"},
        {"backcolordownsel", "#FF583F"}};
    FillDefaultTemplate(SkinTemplateKind::Button, "button_template", kButton,
                        sizeof kButton / sizeof kButton[0]);
  }
  if (!sliderDefined) {
    static const Pair kSlider[] = {{"cursorwidth", "10"},       {"cursorheight", "10"},
                                   {"backcolor", "#333333"},    {"backcolorover", "#444444"},
                                   {"slidercolor", "#AAAAAA"},  {"slidercolorover", "#FF583F"}};
    FillDefaultTemplate(SkinTemplateKind::Slider, "slider_template", kSlider,
                        sizeof kSlider / sizeof kSlider[0]);
  }
  if (!textareaDefined) {
    static const Pair kText[] = {{"fontcolor", "#888888"}, {"fontname", "small"},
                                 {"fontsize", "3"},        {"fontstyle", "normal"},
                                 {"fontalign", "center"},  {"backcolor", "#111111"},
                                 {"transparent", "no"},    {"bordervisible", "no"}};
    FillDefaultTemplate(SkinTemplateKind::Textarea, "textarea_template", kText,
                        sizeof kText / sizeof kText[0]);
  }
}

void SetSkinZoneViewShown(int shown) {
  // Recorded before the control is looked at, so a request made while no skin has placed the view
  // is still honoured at the end of the next load.
  g_zoneViewShown = shown ? 1 : 0;
  SkinLoaderHost& host = GetSkinLoaderHost();
  wxWindow* view = host.GetControlSlot(kActionZonePlaylist);
  if (!view || !host.IsSkinControl(view) || !host.IsLoaded(view)) return;
  view->Show(g_zoneViewShown != 0);
  // Laid over the tabbed area it goes onto the library page, the last of the
  // page's children, so it is drawn above the page and its lists (children
  // draw in their order) and hides with the page. A later load puts it back
  // in the window first.
  QVCustomPanel* page = g_mainGroup ? g_mainGroup->GetPanel(0) : nullptr;
  // Both rectangles below count from the parent, so they compare only while view and page share
  // one. Once the view sits on the page this test ends the function, and a repeated call doesn't
  // move it twice.
  if (!g_zoneViewShown || !page || view->GetParent() != page->GetParent()) return;
  const wxRect area = page->GetRect();
  const wxRect at = view->GetRect();
  // A view that reaches beyond the page would be clipped by it, so it stays where the skin put it.
  if (!area.Contains(at)) return;
  view->Reparent(page);
  // Keeps its place on screen: with the page at (0, 300), a view at (20, 340) moves to (20, 40)
  // inside the page.
  view->Move(at.GetPosition() - area.GetPosition());
}

void InitSkinLoader() {
  // Gives the host usable templates before any skin is loaded.
  ApplySkinTemplates(g_buttonTemplateDefined, g_sliderTemplateDefined, g_textareaTemplateDefined);
}

void ToggleFullScreen(int, int, int) {
  wxTopLevelWindow* main = AsTopLevel(CurrentMainWindow());
  if (main == nullptr) return;
  // A cast across to the other base class of the main window; for a frame without that base it is
  // null and the content is not shifted.
  auto* skinWindow = dynamic_cast<QVBaseWindow*>(static_cast<wxWindow*>(main));
  if (main->IsFullScreen()) {
    // The display mode is never changed here, so there is none to restore.
    g_savedMode = SavedMode();
    if (skinWindow) skinWindow->SetContentOffset(main, 0, 0);
    main->ShowFullScreen(false);
    // Empty when no windowed position was saved; the size is then left as ShowFullScreen(false)
    // makes it.
    if (!g_windowedFrame.IsEmpty()) main->SetSize(g_windowedFrame);
    g_windowedFrame = wxRect();
    return;
  }
  const wxSize mode = GetCurrentDisplaySize(main);
  g_savedMode = {mode.GetWidth(), mode.GetHeight()};
  // Must be read before ShowFullScreen, which changes the rectangle.
  g_windowedFrame = main->GetRect();
  // No display-mode switching on this platform: the window covers the
  // screen at its current mode, so there is nothing to ask the user, and a
  // skin smaller than the screen is shown in its middle.
  main->ShowFullScreen(true, wxFULLSCREEN_ALL);
  // Without a window manager nobody places the full-screen window: put it
  // on its display's rectangle (a window manager does the same itself).
  int index = wxDisplay::GetFromWindow(main);
  if (index == wxNOT_FOUND || static_cast<unsigned>(index) >= wxDisplay::GetCount()) index = 0;
  // The flag makes -1 a real coordinate. Without it wxWidgets reads -1 as "leave unchanged", and a
  // display placed left of or above the primary one can have such an origin.
  main->SetSize(wxDisplay(static_cast<unsigned>(index)).GetGeometry(), wxSIZE_ALLOW_MINUS_ONE);
  // Half the spare room on each side: a 1280x800 skin on a 1920x1080 screen is shifted by (320,
  // 140). A skin larger than the screen starts at 0 instead of at a negative offset.
  if (skinWindow)
    skinWindow->SetContentOffset(main, std::max(0, (mode.GetWidth() - skinWindow->FClientWidth) / 2),
                                 std::max(0, (mode.GetHeight() - skinWindow->FClientHeight) / 2));
}

// Handles one row of siblings in document order. group is null directly under a window element.
// The function calls itself for the children of each group the host creates, so nesting depth
// follows the file, and script is passed down so the whole skin collects into one text.
void ParseSkinElements(xmlNode* first, SkinLoaderGroup* group, wxWindow* window,
                       int targetVersion, std::string* script) {
  SkinLoaderHost& host = GetSkinLoaderHost();
  QVAttributeBag bag;
  for (xmlNode* node = first; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string elementName = CutName(reinterpret_cast<const char*>(node->name));
    CollectAttributes(node, bag);

    const int os = bag.GetInt("os", -1);
    // Elements without "os", or with 0 or less, are taken. Otherwise bit 0 must be set: 3 is
    // taken, 2 is skipped together with its children.
    if (os >= 1 && (os & 1) == 0) continue;

    wxWindow* target = window;
    if (group) {
      // A missing or negative panel means page 0. A page that is out of range or doesn't exist
      // leaves the element in the window itself.
      int panel = bag.GetInt("panel", -1);
      if (panel < 0) panel = 0;
      wxWindow* page = panel < kMaxGroupPages ? group->GetPanel(panel) : nullptr;
      if (page) target = page;
    }

    int deck = bag.GetInt("deck", -1);
    char action[kSkinNameMaxChars + 1];
    bag.GetString("action", action, sizeof action, "");
    // Older skins use other control names. The mapping writes into the same buffer and gets the
    // deck's address, so it can change both; the id must be looked up after it.
    if (targetVersion < 2) MapLegacyControlName(action, action, sizeof action, &deck);

    const int id = GetActionIdByName(action);
    if (id < 1 || id > kLastAction) {
      // Names without a usable id end here: an empty one is ignored, "big_tab" sets up the main
      // group, a leading underscore asks the host for a new element, and other names are dropped.
      // Only a created group has its children parsed.
      if (action[0] == 0) continue;
      if (std::strcmp(action, "big_tab") == 0) {
        host.LoadMainGroup(bag);
      } else if (action[0] == '_') {
        SkinLoaderGroup* created =
            host.CreateSkinElement(elementName.c_str(), action, bag, target, window, script);
        if (created) ParseSkinElements(node->children, created, window, targetVersion, script);
      }
      continue;
    }

    if (group && group->ChildPosAbsolute()) {
      // Kept in locals because posx and posy are overwritten next, while upx and upy default to
      // the absolute values. With the group at 100 and posx 120, posx becomes 20 and a missing upx
      // becomes 120.
      const int posx = bag.GetInt("posx", -1);
      const int posy = bag.GetInt("posy", -1);
      bag.SetInt("posx", RelativeTo(posx, group->PosX()));
      bag.SetInt("posy", RelativeTo(posy, group->PosY()));
      if (!HasBagValue(bag, "upx")) bag.SetInt("upx", posx);
      if (!HasBagValue(bag, "upy")) bag.SetInt("upy", posy);
    }

    PlaceControl(id, deck, bag, target, window);

    // The three template actions also set the defaults for their kind. A template that occurs
    // twice keeps the later definition.
    if (id == kActionButtonTemplate) {
      SetTemplate(SkinTemplateKind::Button, bag);
    } else if (id == kActionSliderTemplate) {
      SetTemplate(SkinTemplateKind::Slider, bag);
    } else if (id == kActionTextareaTemplate) {
      SetTemplate(SkinTemplateKind::Textarea, bag);
    } else if (id == kActionVideoPreview) {
      // Recorded even while the video output is off, so GetVideoPreviewPlacement can tell the
      // place later. The position was made relative above if the group asks for that, which
      // matches target as the parent.
      g_videoPreview.placed = 1;
      g_videoPreview.posx = bag.GetInt("posx", -1);
      g_videoPreview.posy = bag.GetInt("posy", -1);
      g_videoPreview.width = bag.GetInt("width", -1);
      g_videoPreview.height = bag.GetInt("height", -1);
      g_videoPreview.parent = target;
      host.PlaceVideoPreviews(g_videoPreview.placed && host.IsVideoOutputOn(), g_videoPreview.posx,
                              g_videoPreview.posy, g_videoPreview.width, g_videoPreview.height,
                              target);
    }
  }
}

void LoadSkin(const char* path, wxWindow* mainWindow) {
  DebugLog("loading skin '%s'", path ? path : "");
  if (path == nullptr) return;
  const size_t length = std::strlen(path);
  // The picture is found by swapping a three-letter extension.
  if (length > static_cast<size_t>(kSkinPathMaxChars) || length < 5 || path[length - 4] != '.')
    return;

  // No network, no entity expansion: skins are downloaded by users.
  xmlDoc* document = ReadXmlDocument(path);
  if (document == nullptr) return;
  xmlNode* root = xmlDocGetRootElement(document);
  if (root == nullptr || !IsXmlElement(root, "skin")) {
    CloseXmlFile(document);
    return;
  }

  SkinLoaderHost& host = GetSkinLoaderHost();
  // Cleared before parsing, so templates of the previous skin don't count as defined by this one.
  g_buttonTemplateDefined = 0;
  g_sliderTemplateDefined = 0;
  g_textareaTemplateDefined = 0;
  g_skinNoTimePitchLabels = GetXmlAttrBool(root, "dontuselabelsontimepitch", nullptr);
  const int targetVersion = GetXmlAttrInt(root, "targetversion", nullptr);
  int designWidth = GetXmlAttrInt(root, "screenwidth", nullptr);
  int designHeight = GetXmlAttrInt(root, "screenheight", nullptr);
  // Each measure is replaced on its own when it is missing or below 10: a width of 5 with a height
  // of 768 gives 800x768.
  if (designWidth < 10) designWidth = 800;
  if (designHeight < 10) designHeight = 600;

  // Keeps the dot: "skins/night.xml" becomes "skins/night." plus "bmp", or "png" when there is no
  // such file.
  std::string picture(path, length - 3);
  picture += "bmp";
  if (!QVFileSystem::FileExists(picture.c_str())) {
    picture.replace(length - 3, 3, "png");
    if (!QVFileSystem::FileExists(picture.c_str())) {
      CloseXmlFile(document);
      return;
    }
  }

  // The load no longer gives up after this point. Up to here the window and its controls were
  // untouched, so a rejected file leaves the old skin on screen. The window is stored first
  // because ToggleFullScreen just below works on it.
  g_loadingMainWindow = mainWindow;
  wxTopLevelWindow* mainTop = AsTopLevel(mainWindow);
  if (mainTop && mainTop->IsFullScreen()) ToggleFullScreen(0, 0, 0);
  if (mainWindow) mainWindow->Hide();

  g_videoPreview = TQVVideoPreviewPlacement();
  g_videoPreview.parent = mainWindow;
  // Moves the previews to the main window before the elements of the old skin, one of which may be
  // their parent, are destroyed.
  host.PlaceVideoPreviews(0, -1, -1, -1, -1, mainWindow);

  for (int slot = 0; slot < kControlTableSize; ++slot) {
    wxWindow* control = host.GetControlSlot(slot);
    if (control == nullptr) continue;
    control->Hide();
    const int isSkinControl = host.IsSkinControl(control);
    // wxWidgets destroys children together with their parent. The controls must therefore leave
    // the old skin's groups before DestroyNamedElements, or the control table would point at
    // destroyed windows.
    if (mainWindow && control->GetParent() != mainWindow &&
        (!isSkinControl || host.IsReparentable(control)))
      control->Reparent(mainWindow);
    // Controls the new skin doesn't mention stay unloaded and hidden; the visibility steps at the
    // end rely on this mark.
    if (isSkinControl) host.ClearLoaded(control);
  }

  host.DestroyNamedElements();

  std::string script;
  script.reserve(kSkinScriptBytes);

  host.LoadSkinBitmap(picture.c_str());

  for (xmlNode* node = root->children; node; node = node->next) {
    if (!IsXmlElement(node, "window")) continue;
    // A window element without an action, or with a name the host has no window for, puts its
    // controls into the main window.
    wxWindow* parent = mainWindow;
    XmlText actionText(GetXmlAttr(node, "action"));
    if (actionText) {
      const int kind = GetWindowKindByName(XmlChars(actionText));
      wxWindow* skinWindow = kind >= 0 && kind < kWindowKindCount ? host.GetSkinWindow(kind) : nullptr;
      if (skinWindow) {
        TQVSkinWindowRecord attrs;
        ReadWindowAttrs(node, attrs);
        const int isDialog = host.ApplySkinWindow(kind, attrs);
        DebugLog("found window '%s' with id=%d (isDialog=%d)", XmlChars(actionText), kind, isDialog);
        parent = skinWindow;
      }
    }
    ParseSkinElements(node->children, nullptr, parent, targetVersion, &script);
  }

  // The nodes are gone after this; what is still needed, such as the templates and the script, was
  // copied.
  CloseXmlFile(document);
  g_skinScreenWidth = designWidth;
  g_skinScreenHeight = designHeight;

  // A stored position of -1 means there is none. The window is centred while still hidden, so it
  // doesn't jump.
  if (mainWindow && host.MainWindowStoredPosX() == -1) mainWindow->Centre(wxBOTH);

  // Has to follow the parsing, which sets the flags for the templates the skin defines.
  ApplySkinTemplates(g_buttonTemplateDefined, g_sliderTemplateDefined, g_textareaTemplateDefined);

  // These controls only carry attributes for others and must not appear, even if placing them made
  // them visible.
  for (int id : {kActionButtonTemplate, kActionSliderTemplate, kActionTextareaTemplate}) {
    if (wxWindow* control = host.GetControlSlot(id)) control->Hide();
  }

  // LoadBestSkin reads this visibility as the sign that the load worked.
  if (mainWindow) mainWindow->Show();

  if (mainTop) {
    const wxSize mode = GetCurrentDisplaySize(mainTop);
    // Only an exact match goes full screen: a 1920x1080 skin on a 1920x1080 display does, a
    // 1280x800 one stays a window. The toggle switches it on, since full screen was left near the
    // start of the load.
    if (mode.GetWidth() == g_skinScreenWidth && mode.GetHeight() == g_skinScreenHeight) {
      ToggleFullScreen(0, 0, 0);
      g_skinFullScreenRequest = 1;
    }
  }

  // The two enabling controls are offered only while the video output is off, and only if this
  // skin placed them.
  const int videoOn = host.IsVideoOutputOn();
  for (int id : {kActionEnableVideo, kActionEnableKaraoke}) {
    wxWindow* control = host.GetControlSlot(id);
    if (control && host.IsSkinControl(control) && host.IsLoaded(control)) control->Show(!videoOn);
  }
  SetSkinZoneViewShown(g_zoneViewShown);

  // The script passed on is at most one byte shorter than the limit; longer text is cut.
  if (script.size() >= static_cast<size_t>(kSkinScriptBytes)) script.resize(kSkinScriptBytes - 1);
  // Handed over last, when all controls and elements the script may refer to are in place.
  host.LoadSkinScript(script);
  host.RaisePreferencesDialog();
}
