/*
 * Paints a deck's waveform with its marks, a text line and a beat bar, and turns mouse and MIDI
 * input into callbacks. LoadFromXml has to run first: it fills FView from the skin attributes and
 * builds FPixels, without which Draw does nothing. SetText and SetBeatInfo store values;
 * SetDeckState compares them with the last picture and, on a difference, runs Draw, which calls
 * Compose and copies the result into the control's bitmap. Text and counter have layers of their
 * own, so a moving waveform needs no new text layout. HandleInput and OnCaptureLost share
 * FPressState, which tells zoom presses from others.
 */
#include "skin/controls/CQVSoundDisplay.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "common/QVAttributeBag.h"
#include "skin/drawing/PangoText.h"
#include "skin/drawing/SkinColours.h"
#include "skin/drawing/SkinFonts.h"
#include "skin/windows/SkinPicturePixels.h"

namespace {

constexpr int kBeatBarWidth = 40;

wxColour BagColour(const QVAttributeBag& bag, const char* name) {
  char text[100];
  bag.GetString(name, text, sizeof(text), "");
  return ParseSkinColour(text);
}

// Red, green, blue 0..1; an unset colour is black.
void ToFloats(const wxColour& colour, float* out) {
  const bool ok = colour.IsOk();
  out[0] = ok ? colour.Red() / 255.0f : 0.0f;
  out[1] = ok ? colour.Green() / 255.0f : 0.0f;
  out[2] = ok ? colour.Blue() / 255.0f : 0.0f;
  out[3] = 1.0f;
}

// Draws layout at (x, y) and grows ink by its inked pixels.
void ShowLayout(cairo_t* cr, PangoLayout* layout, int x, int y, cairo_rectangle_int_t& ink) {
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  PangoRectangle inked;
  pango_layout_get_pixel_extents(layout, &inked, nullptr);
  // A pixel of margin for anti-aliasing.
  const cairo_rectangle_int_t drawn{x + inked.x - 1, y + inked.y - 1, inked.width + 2, inked.height + 2};
  // The margin adds 2 to each side length, so a size of 2 or less means the layout inked nothing,
  // as with a text of spaces.
  if (drawn.width <= 2 || drawn.height <= 2) return;
  // An empty ink takes the new rectangle as it is; a union with {0, 0, 0, 0} would stretch it to
  // the layer's top left corner.
  if (ink.width <= 0) {
    ink = drawn;
    return;
  }
  // The far edges are worked out before ink.x and ink.y move, because they need the old origin.
  // Ink from 9 with width 8 and a drawing from 21 with width 8 give right = 29, so ink becomes 9
  // with width 20.
  const int right = std::max(ink.x + ink.width, drawn.x + drawn.width);
  const int bottom = std::max(ink.y + ink.height, drawn.y + drawn.height);
  ink.x = std::min(ink.x, drawn.x);
  ink.y = std::min(ink.y, drawn.y);
  ink.width = right - ink.x;
  ink.height = bottom - ink.y;
}

// Lays layer over cr where it has ink.
void LayOver(cairo_t* cr, cairo_surface_t* layer, const cairo_rectangle_int_t& ink) {
  if (ink.width <= 0 || ink.height <= 0) return;
  cairo_set_source_surface(cr, layer, 0, 0);
  cairo_rectangle(cr, ink.x, ink.y, ink.width, ink.height);
  cairo_fill(cr);
}

void SetSource(cairo_t* cr, const wxColour& colour) {
  float rgb[4];
  ToFloats(colour, rgb);
  cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], 1.0);
}

// 1 when text holds word as a whole word, in any case.
int HasWord(const char* text, const char* word) {
  // Cuts the text into runs of letters and compares each run's length before its letters. "Bold,
  // Italic" holds "bold", while "semibold" does not, since its run has 8 letters and not 4.
  const size_t length = std::strlen(word);
  for (const char* p = text; *p;) {
    while (*p && !std::isalpha(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    while (*p && std::isalpha(static_cast<unsigned char>(*p))) ++p;
    if (static_cast<size_t>(p - start) == length && ::strncasecmp(start, word, length) == 0) return 1;
  }
  return 0;
}

}  // namespace

// Everything whose size or font depends on one load. LoadFromXml builds a new one and drops the
// old, so layers, dirty flags and the remembered state start afresh together.
struct CQVSoundDisplay::Pixels {
  SkinComposition composition;
  // Text line and beat counter, drawn again only when they change.
  SkinPixelSurface text;
  SkinPixelSurface counter;
  PangoFontDescription* font = nullptr;
  bool underline = false;
  bool composed = false;  // the composition holds the last deck state's picture
  bool textDirty = true;
  // What the last deck state's picture shows, to tell a repeated state.
  struct Shown {
    bool hasStripes = false;
    uint32_t stripesGeneration = 0;
    int position = -1, count = -1, cue = -1, loopActive = -1, loopOpen = -1, loopStart = -1, loopEnd = -1;
    double speed = -1.0;
    int zoomFactor = -1, drawMode = -1, hideText = -1, beatBarVisible = -1, beatIndex = -1;
    float beatDifference = 0.0f;
    wxString text;
    // A value that Compose begins to paint has to be added here and in SetDeckState as well, or a
    // change in it alone leaves the old picture standing.
    bool operator==(const Shown& o) const {
      return hasStripes == o.hasStripes && stripesGeneration == o.stripesGeneration && position == o.position &&
             count == o.count && cue == o.cue && loopActive == o.loopActive &&
             loopOpen == o.loopOpen && loopStart == o.loopStart && loopEnd == o.loopEnd && speed == o.speed &&
             zoomFactor == o.zoomFactor && drawMode == o.drawMode && hideText == o.hideText &&
             beatBarVisible == o.beatBarVisible && beatIndex == o.beatIndex && beatDifference == o.beatDifference &&
             text == o.text;
    }
  } shown;
  // Beat index and row the counter layer was last drawn with. The row is 0 or 1, so the -1 at the
  // start matches neither and forces the first drawing.
  int counterBeat = -2;
  int counterLow = -1;
  // Where each layer has ink; only that is laid over the composition.
  cairo_rectangle_int_t textInk{0, 0, 0, 0};
  cairo_rectangle_int_t counterInk{0, 0, 0, 0};

  ~Pixels() {
    if (font) pango_font_description_free(font);
  }
};

CQVSoundDisplay::CQVSoundDisplay(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {
  InitWaveformView(FView);
}

// Defined here and not in the header because unique_ptr can delete Pixels only where its full
// definition is known.
CQVSoundDisplay::~CQVSoundDisplay() = default;

void CQVSoundDisplay::FreePixels() { FPixels.reset(); }

void CQVSoundDisplay::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FView.width = FWidth;
  FView.height = FHeight;
  // The longer side is the scrolling direction; a square display counts as horizontal.
  FView.vertical = FWidth < FHeight ? 1 : 0;

  FUpX = bag->GetInt("upx", bag->GetInt("posx", -1));
  FUpY = bag->GetInt("upy", bag->GetInt("posy", -1));
  FDataColour = BagColour(*bag, "datacolor");
  FLoopColour = BagColour(*bag, "loopcolor");
  FCueColour = BagColour(*bag, "cuecolor");
  FCursorColour = BagColour(*bag, "cursorcolor");
  ToFloats(FDataColour, FView.dataColour);
  ToFloats(FLoopColour, FView.loopColour);
  ToFloats(FCueColour, FView.cueColour);
  ToFloats(FCursorColour, FView.cursorColour);
  FBeatBarVisible = bag->GetBool("beatdiffvisible", 0);
  FBeatBarX = bag->GetInt("beatdiffx", -1);
  FBeatBarY = bag->GetInt("beatdiffy", -1);
  FDrawMode = bag->GetInt("drawmode", -1);
  FView.drawMode = FDrawMode;
  FView.hideCursor = bag->GetBool("dontshowcursor", 0);
  FHideText = bag->GetBool("dontshowtext", 0);
  FView.hideZoomBoxes = bag->GetBool("dontshowzoombuttons", 0);
  const int length = FView.vertical ? FHeight : FWidth;
  const int cursor = bag->GetInt("cursorpos", -1);
  // The cursor has to lie on the scrolling axis. On a horizontal display 300 wide, cursorpos 299
  // is kept, while 300 or a missing value gives 100.
  FView.cursorColumn = cursor >= 0 && cursor < length ? cursor : length / 3;
  FFontColour = BagColour(*bag, "fontcolor");
  FFontSize = bag->GetInt("fontsize", -1);
  char style[100];
  bag->GetString("fontstyle", style, sizeof(style), "");
  char family[100];
  bag->GetString("fontname", family, sizeof(family), "");
  // Without a size the display takes the size of the control base's font.
  FTextFont = CreateSkinFont(family, NormalizeSkinFontSizeIndex(FFontSize, 2), HasWord(style, "italic"),
                             HasWord(style, "underline"), HasWord(style, "bold"));
  if (FTextFont.IsOk() && FMemoryDC.IsOk()) FMemoryDC.SetFont(FTextFont);

  // The old pixel memory goes before the size is tested, so a load with a side below 1 leaves
  // FPixels null and Draw returns early instead of painting at the old size.
  FreePixels();
  if (FWidth >= 1 && FHeight >= 1) {
    auto pixels = std::make_unique<Pixels>();
    pixels->composition.Load(FUpX, FUpY, FWidth, FHeight);
    pixels->text.Create(FWidth, FHeight);
    pixels->counter.Create(FWidth, FHeight);
    cairo_set_operator(pixels->composition.Context(), CAIRO_OPERATOR_SOURCE);
    const wxFont& font = FTextFont.IsOk() ? FTextFont : *wxNORMAL_FONT;
    pixels->font = skintext::NewPixelFont(font.GetFaceName().utf8_str().data(),
                                          PointsToPixels(font.GetPointSize()),
                                          font.GetWeight() >= wxFONTWEIGHT_BOLD,
                                          font.GetStyle() != wxFONTSTYLE_NORMAL);
    // A Pango font description has no underline, so the flag travels beside it and is handed to
    // each new layout.
    pixels->underline = font.GetUnderlined();
    FPixels = std::move(pixels);
  }
  FView.stripes = nullptr;
  FinishLoad();
}

void CQVSoundDisplay::SetText(const wxString& text) {
  // An unchanged text keeps its layer, so callers may set it on every tick without a new layout.
  if (text == FText) return;
  FText = text;
  if (FPixels) FPixels->textDirty = true;
}

// Call it before SetDeckState in a tick, because that call takes the snapshot. Of these values the
// beat difference and the beat index enter the picture.
void CQVSoundDisplay::SetBeatInfo(float beatDifference, float phase, int songLength, int position,
                                  int beatLength, int beatIndex) {
  FBeatDifference = beatDifference;
  FBeatPhase = phase;
  FSongLength = songLength;
  FPlayPosition = position;
  FBeatLength = beatLength;
  FBeatIndex = beatIndex;
}

void CQVSoundDisplay::SetDeckState(const float* stripes, uint32_t stripesGeneration, int position, int count,
                                   double speed, int cue, int loopActive, int loopOpen, int loopStart,
                                   int loopEnd) {
  // FView carries the borrowed stripes pointer to the painters inside Compose; both ways out of
  // this method set it back to null.
  FView.stripes = stripes;
  FView.position = position;
  FView.count = count;
  FView.speed = speed;
  FView.cue = cue;
  FView.loopActive = loopActive;
  FView.loopOpen = loopOpen;
  FView.loopStart = loopStart;
  FView.loopEnd = loopEnd;
  FView.drawMode = FDrawMode;
  if (FPixels) {
    // A deck standing still hands over the same state on every tick: the
    // picture is composed again only when something it shows has changed.
    Pixels& p = *FPixels;
    Pixels::Shown now;
    now.hasStripes = stripes != nullptr;
    now.stripesGeneration = stripesGeneration;
    now.position = position;
    now.count = count;
    now.cue = cue;
    now.loopActive = loopActive;
    now.loopOpen = loopOpen;
    now.loopStart = loopStart;
    now.loopEnd = loopEnd;
    now.speed = speed;
    // SetZoomFactor only stores its value, so this comparison is what makes a new zoom show with
    // the next deck state.
    now.zoomFactor = FView.zoomFactor;
    now.drawMode = FDrawMode;
    now.hideText = FHideText;
    now.beatBarVisible = FBeatBarVisible;
    now.beatIndex = FBeatIndex;
    now.beatDifference = FBeatDifference;
    now.text = FText;
    if (p.composed && now == p.shown) {
      FView.stripes = nullptr;
      return;
    }
    p.shown = now;
    // Draw would otherwise copy the old picture again, since it calls Compose only while this flag
    // is false.
    p.composed = false;
  }
  Draw();
  // The stripes belong to the deck and are valid only while the caller holds
  // its lock: no later redraw may read them.
  FView.stripes = nullptr;
  Refresh(false);
}

// Brings both layers up to date and notes where each has ink. Needs FPixels; Compose calls it only
// when one of the layers is going to be shown.
void CQVSoundDisplay::RenderTextLayers() {
  Pixels& p = *FPixels;
  const int height = p.composition.Height();
  if (p.textDirty) {
    p.text.Clear();
    p.textInk = {0, 0, 0, 0};
    // An empty text leaves the layer clear and its ink empty, which makes LayOver skip it.
    if (!FText.empty()) {
      cairo_t* cr = p.text.Context();
      skintext::LayoutPtr layout =
          skintext::NewLayout(cr, FText.utf8_str().data(), p.font, p.underline);
      SetSource(cr, FFontColour);
      ShowLayout(cr, layout.get(), 10, height - 12, p.textInk);
    }
    // Cairo may hold drawing back; the flush completes it before the layer serves as a source.
    cairo_surface_flush(p.text.Surface());
  }
  const int low = FText.empty() ? 1 : 0;
  // The counter depends on the text only through its row, but it is drawn again with each new text
  // too.
  if (p.textDirty || p.counterBeat != FBeatIndex || p.counterLow != low) {
    p.counter.Clear();
    p.counterInk = {0, 0, 0, 0};
    cairo_t* cr = p.counter.Context();
    // Without a text line the counter moves down into the free row. At height 60 the text stands
    // at y 48 and the counter above it at 32, or at 48 when there is no text.
    const int y = low ? height - 12 : height - 28;
    for (int i = 0; i < 4; ++i) {
      char number[8];
      std::snprintf(number, sizeof(number), "%d", i + 1);
      skintext::LayoutPtr layout = skintext::NewLayout(cr, number, p.font, p.underline);
      // FBeatIndex counts from 0, so index 2 lights the digit 3. An index outside 0 to 3 leaves
      // all four digits in the font colour. They start at x 10, 22, 34 and 46.
      SetSource(cr, i == FBeatIndex ? FCursorColour : FFontColour);
      ShowLayout(cr, layout.get(), 10 + 12 * i, y, p.counterInk);
    }
    cairo_surface_flush(p.counter.Surface());
    p.counterBeat = FBeatIndex;
    p.counterLow = low;
  }
  // Cleared last because the counter's test above reads it as well.
  p.textDirty = false;
}

void CQVSoundDisplay::Draw() {
  if (!FIsDrawable || !FPixels || !FBitmap.IsOk()) return;
  // Redraws between two deck states (focus, learn mode) copy the last
  // picture again.
  if (!FPixels->composed) Compose();
  FPixels->composition.CopyTo(FMemoryDC);
}

// Builds the picture from back to front, so the order of the calls decides what covers what. It
// reads FView.stripes, which SetDeckState sets only for the length of its own call.
void CQVSoundDisplay::Compose() {
  Pixels& p = *FPixels;
  cairo_t* cr = p.composition.Begin();

  PaintWaveform(cr, FView, 1, 0);
  PaintWaveformMarks(cr, FView);

  const bool showText = !FHideText;
  const bool showCounter = FBeatBarVisible && !FHideText;
  if (showText || showCounter) RenderTextLayers();
  // With OVER the transparent pixels of a layer let the waveform through; with SOURCE they would
  // replace it within the ink rectangle.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  if (showText) LayOver(cr, p.text.Surface(), p.textInk);
  if (FBeatBarVisible) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    SetSource(cr, FDataColour);
    // The half pixel puts a line of width 1 onto whole pixels. The frame covers 40 columns and 5
    // rows, which leaves the 3 rows from FBeatBarY + 1 for the fill.
    cairo_rectangle(cr, FBeatBarX + 0.5, FBeatBarY + 0.5, kBeatBarWidth - 1, 4);
    cairo_stroke(cr);
    const float t = std::clamp(FBeatDifference, -0.5f, 0.5f);
    // Half a beat either way fills half the bar: a difference of 0.25 gives 10 pixels right of the
    // centre, -0.7 is clamped to -0.5 and gives 20 to the left. A difference of 0.01 rounds to 0
    // and draws no fill.
    const int fill = static_cast<int>(std::nearbyint(t * static_cast<float>(kBeatBarWidth)));
    SetSource(cr, FCursorColour);
    const int centre = FBeatBarX + kBeatBarWidth / 2;
    if (fill < 0) cairo_rectangle(cr, centre + fill, FBeatBarY + 1, -fill, 3);
    if (fill > 0) cairo_rectangle(cr, centre, FBeatBarY + 1, fill, 3);
    cairo_fill(cr);
    // Undone at once, since the drawing that follows uses the same context.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  }
  if (showCounter) LayOver(cr, p.counter.Surface(), p.counterInk);
  p.composed = true;
}

// FPressState remembers from press to release who got the press. While it is 0, a left release
// goes to OnReleaseCallback; otherwise the press belonged to zooming and the release only clears
// it.
void CQVSoundDisplay::HandleInput(QVInputEvent event) {
  const int x = event.x;
  const int y = event.y;
  const int zoomShown = !FView.hideZoomBoxes;
  switch (event.kind) {
    case 0:
      if (event.button == 1) {
        // With the mouse captured, the release arrives even when the pointer has left the control,
        // so a drag can end outside it.
        CaptureMouseSafely();
        // Without zoom boxes the whole area takes ordinary presses, and FPressState is left
        // untouched.
        if (!zoomShown) {
          CallBack(OnPressCallback, FView.vertical, event.deck);
          break;
        }
        // Both boxes are 10 by 10 pixels and are measured from the bottom right corner. At 200 by
        // 60 the first spans x 172 to 181, the second x 185 to 194, both y 47 to 56.
        if (x >= FWidth - 28 && x <= FWidth - 19 && y >= FHeight - 13 && y <= FHeight - 4)
          FPressState = 1;
        else if (x >= FWidth - 15 && x <= FWidth - 6 && y >= FHeight - 13 && y <= FHeight - 4)
          FPressState = 2;
        if (FPressState == 1 || FPressState == 2)
          CallBack(OnZoomCallback, FPressState, event.deck);
        else
          CallBack(OnPressCallback, FView.vertical, event.deck);
      } else if (event.button == 3 && zoomShown) {
        FPressState = 5;
        CallBack(OnZoomCallback, 5, event.deck);
      }
      break;
    case 1:
      if (event.button == 1) {
        if (FPressState != 0)
          FPressState = 0;
        else
          CallBack(OnReleaseCallback, 0, event.deck);
        ReleaseMouseSafely();
      } else if (event.button == 3) {
        FPressState = 0;
        if (zoomShown) CallBack(OnZoomCallback, 6, event.deck);
      }
      break;
    case 4:
      // Ends a zoom held with the right button without waiting for its release: the callback gets
      // the same 6 that a release sends.
      if (FPressState == 5) {
        FPressState = 0;
        CallBack(OnZoomCallback, 6, event.deck);
      }
      break;
    case 5:
      if (OnMouseMoveCallback)
        OnMouseMoveCallback(FView.vertical, x, y, event.button, FUserData, FOwnDeck);
      break;
    case 10:
      // In MIDI, status 0xB0 is a control change on the first channel; other messages are dropped
      // here.
      if (event.status == 0xB0) {
        const int value = event.data2;
        // The callback gets the value before this one, to work out a movement; the first message
        // reports -1. An event whose button is -100 passes -100 instead of the remembered value.
        const int previous = event.button == -100 ? -100 : FPreviousMidiValue;
        if (OnMidiControlCallback)
          OnMidiControlCallback(value, event.x, event.modifiers, previous, FUserData, FOwnDeck);
        // Stored after the call and also without a callback, so a callback set later starts from
        // the latest value.
        FPreviousMidiValue = value;
      }
      break;
    default:
      break;
  }
}

// wxWidgets has already taken the capture away, so nothing is released here. The press is ended as
// a left release would end it, because that release may not arrive any more.
void CQVSoundDisplay::OnCaptureLost(wxMouseCaptureLostEvent&) {
  if (FPressState != 0)
    FPressState = 0;
  else
    CallBack(OnReleaseCallback, 0, FOwnDeck);
}
