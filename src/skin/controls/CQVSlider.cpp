/*
 * Connects a SliderModel to the window: input and value changes go to the model, which answers
 * with a SliderEffects, and Apply turns that into capture, redraw and callbacks. LoadFromXml fills
 * the model and the look from the skin, then sets the value shown before again. Draw paints either
 * a knob or a linear slider from model, look and overlay state. The track overview is painted
 * separately by SetWaveform into an off-screen bitmap, which Draw hands on for linear sliders.
 */
#include "skin/controls/CQVSlider.h"

#include <wx/font.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cstring>

#include "common/QVAttributeBag.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinFonts.h"

namespace {

// Skin texts are read into buffers of this size.
constexpr int kSliderTextSize = 100;
// Knobs sweep at least this many degrees.
constexpr int kMinimumRotation = 270;
// Cursor opacities below this are taken as not given.
constexpr int kMinimumCursorAlpha = 10;

wxColour ReadColour(const QVAttributeBag& bag, const char* name) {
  char text[kSliderTextSize];
  bag.GetString(name, text, sizeof text, "");
  return ParseSkinColour(text);
}

}  // namespace

CQVSlider::CQVSlider(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {
  // Brings the model to 0 with notify off; no callback can be installed yet.
  Apply(FModel.SetValue(0, 0));
}

CQVSlider::~CQVSlider() {
  // The context draws into FMemoryDC: it goes first.
  FVectorContext.reset();
}

void CQVSlider::LoadFromXml(QVAttributeBag* given) {
  if (!given) return;
  // The value shown before the load, read with the old reversed flag.
  const int shown = FModel.GetValue();
  // Works on a copy, because size may be written into it as width and height before the base class
  // reads them.
  QVAttributeBag bag(*given);
  const int size = bag.GetInt("size", -1);
  // A size of 1 or more makes a knob even without isknob.
  const int knob = size >= 1 || bag.GetBool("isknob", 0);
  if (size >= 1) {
    char text[kSliderTextSize];
    bag.GetString("width", text, sizeof text, "");
    // An explicit width or height wins over size: size 40 with width 60 gives 60 by 40.
    if (!text[0]) bag.SetInt("width", size);
    bag.GetString("height", text, sizeof text, "");
    if (!text[0]) bag.SetInt("height", size);
  }
  // The context holds the old bitmap's surface, which the base replaces.
  FVectorContext.reset();
  QVCustomControl::LoadFromXml(&bag);
  // Must follow the base load, since the context is bound to the bitmap that FMemoryDC holds when
  // it is created. Without a context Draw paints nothing.
  if (FBitmap.IsOk()) FVectorContext.reset(wxGraphicsContext::Create(FMemoryDC));
  // The DC goes before the bitmap selected into it. SetWaveform makes both again at the new size.
  FOverviewDC.reset();
  FOverviewBitmap.reset();

  // Filled from fresh defaults, so nothing of the previous skin's look survives a reload.
  SliderLook look;
  look.graphicsMode = FGraphicsMode;
  const int posX = bag.GetInt("posx", -1);
  const int posY = bag.GetInt("posy", -1);
  // The fallbacks form a chain: posx stands in for upx, and upx for overx and selx; the y values
  // do the same. A skin with only posx and posy thus uses one picture for all three states.
  look.upX = bag.GetInt("upx", posX);
  look.upY = bag.GetInt("upy", posY);
  look.overX = bag.GetInt("overx", look.upX);
  look.overY = bag.GetInt("overy", look.upY);
  look.selX = bag.GetInt("selx", look.upX);
  look.selY = bag.GetInt("sely", look.upY);
  look.forceSymmetric = bag.GetBool("selforcesymmetric", 0);
  look.forceNotSymmetric = bag.GetBool("selforcenotsymmetric", 0);
  {
    char text[kSliderTextSize];
    bag.GetString("audiocolor", text, sizeof text, "");
    // Fewer than seven characters, the length of #112233, switch the overview off.
    look.overviewEnabled = std::strlen(text) > 6;
    if (look.overviewEnabled) look.overviewColour = ParseSkinColour(text);
  }
  FModel.cursorWidth = bag.GetInt("cursorwidth", -1);
  FModel.cursorHeight = bag.GetInt("cursorheight", -1);
  look.cursorUpX = bag.GetInt("cursorupx", -1);
  look.cursorUpY = bag.GetInt("cursorupy", -1);
  look.cursorOverX = bag.GetInt("cursoroverx", look.cursorUpX);
  look.cursorOverY = bag.GetInt("cursorovery", look.cursorUpY);
  const int alpha = bag.GetInt("cursoralpha", 255);
  // An opacity of 5 becomes 255, 10 stays 10 and 300 is cut to 255.
  look.cursorAlpha = alpha < kMinimumCursorAlpha ? 255 : std::min(alpha, 255);
  look.overlayEnabled = bag.GetBool("vu_enabled", 0);
  look.overlayX = bag.GetInt("vu_upx", -1);
  look.overlayY = bag.GetInt("vu_upy", -1);
  // An overlay picture without a position cannot be drawn, so the overlay is switched off whatever
  // vu_enabled says.
  if (look.overlayX < 0 || look.overlayY < 0) look.overlayEnabled = 0;
  look.granularity = std::max(bag.GetFloat("vu_granularity", 0.0f), 1.0f);
  look.overlayOffsetBegin = std::max(bag.GetInt("vu_offsetbegin", -1), 0);
  look.overlayOffsetEnd = std::max(bag.GetInt("vu_offsetend", -1), 0);
  // 200 degrees, or no rotation at all, becomes 270; 300 stays 300.
  FModel.rotation = std::max(bag.GetInt("rotation", -1), kMinimumRotation);
  FModel.reversed = bag.GetBool("reversed", 0);
  FModel.continuous = bag.GetBool("continuous", 0);
  if (knob) {
    look.useLine = bag.GetBool("useline", 0);
    look.lineWidth = std::max(bag.GetInt("linewidth", -1), 1);
    look.radius = bag.GetInt("radius", -1);
    look.cursorSize = bag.GetInt("cursorsize", -1);
    look.pointer = ReadColour(bag, "cursorcolor");
    look.pointerFocused = ReadColour(bag, "focusedcursorcolor");
    look.positions = bag.GetInt("positions", -1);
    look.spacing = bag.GetInt("spacebetweenpositions", -1);
    look.aliasing = std::max(bag.GetInt("aliasing", -1), 1);
  }
  look.back = ReadColour(bag, "backcolor");
  look.backOver = ReadColour(bag, "backcolorover");
  look.cursor = ReadColour(bag, "slidercolor");
  look.cursorOver = ReadColour(bag, "slidercolorover");
  FLook = look;

  FModel.isKnob = knob;
  FModel.width = FWidth;
  FModel.height = FHeight;
  // A square slider counts as vertical, because only a height below the width makes it horizontal.
  if (!knob) FModel.horizontal = FHeight < FWidth;
  FModel.ClearInputState();
  if (FLook.overlayEnabled) {
    // The overlay covers the longer side less both margins: 200 pixels with margins 10 and 20
    // leave 170.
    const int span =
        std::max(FWidth, FHeight) - FLook.overlayOffsetEnd - FLook.overlayOffsetBegin;
    FOverlay.thresholds = BuildLevelThresholds(span);
  } else {
    FOverlay.thresholds.clear();
  }

  FIsDrawable = 1;
  // Set only now that the reversed flag and the size are in place, so the user keeps the same
  // value even if the new skin turns the direction round.
  Apply(FModel.SetValue(shown, 0));
  // Look and size are settled by now, which SetWaveform needs should the callback call it.
  if (FLook.overviewEnabled && FExtraCallback) FExtraCallback(FControlId, FUserData, FOwnDeck);
  FinishLoad();
}

// Capture and drawing come before the callbacks, so these find the control up to date. The value
// and deck are read once: all callbacks of one change get the same value, even if the first of
// them sets another.
void CQVSlider::Apply(const SliderEffects& effects) {
  if (effects.capture) CaptureMouseSafely();
  if (effects.releaseCapture) ReleaseMouseSafely();
  if (effects.draw) RedrawNow();
  // kSliderOwnDeck marks effects that name no deck; they are reported for the slider's own.
  const int deck = effects.deck != kSliderOwnDeck ? effects.deck : FOwnDeck;
  const int value = FModel.GetValue();
  if (effects.press) CallBack(OnPressCallback, value, deck);
  if (effects.release) CallBack(OnReleaseCallback, value, deck);
  if (effects.altPress) CallBack(OnAltPressCallback, value, deck);
}

void CQVSlider::HandleInput(QVInputEvent event) {
  switch (event.kind) {
    case kSliderMouseDown:
    case kSliderMouseUp:
    case kSliderMouseEnter:
    case kSliderMouseLeave:
    case kSliderMouseMove:
      Apply(FModel.Mouse(event.kind, event.button, event.x, event.y));
      break;
    case 10:  // MIDI
      Apply(FModel.Midi(event.status, event.data2, event.deck));
      break;
    case 11:  // keyboard shortcut
      Apply(FModel.Shortcut(event.key, event.deck));
      break;
    default:  // double click, wheel and key characters are not the slider's
      break;
  }
}

void CQVSlider::OnCaptureLost(wxMouseCaptureLostEvent&) { Apply(FModel.CaptureLost()); }

void CQVSlider::UpdateCursorFromValue(int value, int notify) {
  Apply(FModel.UpdateCursorFromValue(value, notify));
}

void CQVSlider::SetValue(int value, int notify) {
  // Stored value, cursor offset and knob angle are noted before the change to tell whether the
  // picture moves. The comparison is exact, so a tiny difference costs no more than a redraw.
  const int stored = FModel.GetStored();
  const int offset = FModel.Offset();
  const double angle = FModel.Angle();
  SliderEffects effects = FModel.SetValue(value, notify);
  // The callbacks still run; only an unchanged picture is not drawn again.
  if (FModel.GetStored() == stored && FModel.Offset() == offset && FModel.Angle() == angle) effects.draw = false;
  Apply(effects);
}

void CQVSlider::SetMin(int minimum) { Apply(FModel.SetMin(minimum)); }

void CQVSlider::SetMax(int maximum) { Apply(FModel.SetMax(maximum)); }

void CQVSlider::SetVULevels(float leftDb, float rightDb) {
  if (FOverlay.channels[0].level == leftDb + 12.0f && FOverlay.channels[1].level == rightDb + 12.0f) return;
  // Levels are kept shifted up by 12, so -12 dB is stored as 0 and 0 dB as 12. They are stored
  // even with the overlay off, ready for a skin that turns it on.
  FOverlay.channels[0].level = leftDb + 12.0f;
  FOverlay.channels[1].level = rightDb + 12.0f;
  if (FLook.overlayEnabled) RedrawNow();
}

void CQVSlider::SetMarkers(const QVSliderMarker* markers, int count) {
  // A null pointer or a count of 0 or less ends up as an empty list.
  if (!markers || count <= 0) count = 0;
  const auto same = [](const QVSliderMarker& a, const QVSliderMarker& b) {
    return a.label == b.label && a.colour == b.colour && a.position == b.position && a.width == b.width &&
           a.type == b.type;
  };
  // The sizes are compared first because std::equal reads as many markers from the caller as
  // FMarkers holds and would run past a shorter array.
  if (FMarkers.size() == static_cast<std::size_t>(count) && std::equal(FMarkers.begin(), FMarkers.end(), markers, same))
    return;
  FMarkers.assign(markers, markers + count);
  // A marker set while the position stands still shows at once.
  RedrawNow();
}

void CQVSlider::SetWaveform(const float* values, int count) {
  wxMemoryDC* skin = GetSkinDC();
  if (!FLook.overviewEnabled || !skin || FWidth < 1 || FHeight < 1) return;
  // Made on first use and kept until the next load drops it.
  if (!FOverviewBitmap) {
    FOverviewBitmap = std::make_unique<wxBitmap>(FWidth, FHeight, 32);
    FOverviewDC = std::make_unique<wxMemoryDC>(*FOverviewBitmap);
  }
  DrawTrackOverview(*FOverviewDC, *skin, FModel, FLook, values, count);
  // Paints into the control's memory picture only; showing it on screen is left to a later
  // refresh.
  Draw();
}

void CQVSlider::Draw() {
  wxMemoryDC* skin = GetSkinDC();
  // The vector context is required for linear sliders too, although only the knob draws with it.
  if (!FIsDrawable || !FBitmap.IsOk() || !skin || !FVectorContext) return;
  if (FModel.isKnob) {
    DrawKnob(FMemoryDC, FVectorContext.get(), *skin, FModel, FLook);
    return;
  }
  // The font is made when markers are first drawn and then kept, also across loads.
  if (!FMarkerFont && !FMarkers.empty()) {
    char family[] = "small";
    FMarkerFont.reset(NewSkinFont(family, 3, 0, 0, 0));
  }
  // The overview DC is null until SetWaveform has run, and the font is null as long as no markers
  // have been drawn.
  DrawLinearSlider(FMemoryDC, *skin, FOverviewDC.get(), FModel, FLook, &FOverlay, FMarkers,
                   FMarkerFont.get());
}
