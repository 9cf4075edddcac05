/*
 * Keeps a row of cards in FState, lets FAnimator move the centre and FRenderer paint the row into
 * the control's bitmap. Changes to the row or its look end in InvalidateSlide, which marks the
 * renderer dirty, draws and refreshes. Cards sit in fixed slots 0 to FCount - 1 without gaps, and
 * the renderer is told of each insertion or removal so that it stays in step with them. The
 * owner's GUI tick drives AnimationTick, while mouse input picks targets through ShowPrevious and
 * ShowNext.
 */
#include "skin/controls/CSpecialLHFlow.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <cstring>

#include "common/QVAttributeBag.h"
#include "skin/windows/SkinProgramFolder.h"
#include "skin/drawing/SkinFonts.h"

namespace {

constexpr int kCardSourceX = 574;
constexpr int kCardSourceY = 1013;
constexpr int kNameMaxWidth = 130;
constexpr int kDragStep = 8;

// Shared by all controls of the process, so a second flow continues the numbering of the first.
int s_thumbnailCounter = 0;

std::unique_ptr<wxFont> ReadFont(QVAttributeBag* bag, const char* sizeKey, const char* styleKey,
                                 const char* nameKey) {
  char family[100] = {};
  char style[100] = {};
  bag->GetString(nameKey, family, sizeof family, "");
  bag->GetString(styleKey, style, sizeof style, "");
  // The style is compared as a whole word after lowering its case: "Bold" works, while "bold
  // italic" matches none of the three.
  for (char& c : style) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const int size = NormalizeSkinFontSizeIndex(bag->GetInt(sizeKey, -1), 3);
  return std::unique_ptr<wxFont>(NewSkinFont(family, size, std::strcmp(style, "italic") == 0,
                                             std::strcmp(style, "underline") == 0,
                                             std::strcmp(style, "bold") == 0));
}

// An image file of any format the toolkit reads; not ok when it cannot be read.
wxImage LoadPicture(const wxString& path) {
  // Silences the toolkit's log messages while in scope, so an unreadable file yields only an image
  // that is not ok.
  wxLogNull quiet;
  wxImage image;
  if (!path.empty() && wxFileName::FileExists(path)) image.LoadFile(path, wxBITMAP_TYPE_ANY);
  return image;
}

}  // namespace

CSpecialLHFlow::CSpecialLHFlow(wxWindow* parent, int controlId, int deck)
    : QVCustomControl(parent, 0, 0, 10, 10, controlId, deck, 0, wxID_ANY) {
  FState.Reset();
  FRenderer.Init(10, 10);
}

CSpecialLHFlow::~CSpecialLHFlow() = default;

wxString CSpecialLHFlow::NextThumbnailPath() {
  // Wraps without reaching 0: 0 gives 1, 8 gives 9 and 9 gives 1 again.
  s_thumbnailCounter = s_thumbnailCounter % 9 + 1;
  return GetProgramFolder() + "/thumbnails/" + wxString::Format("%d.bmp", s_thumbnailCounter);
}

int CSpecialLHFlow::InCentreBand(int x) const {
  // Integer arithmetic: a slide width of 147 gives a band of 98, so in a control 600 wide x from
  // 202 to 398 counts, both ends included.
  const int band = 2 * FState.FSlideWidth / 3;
  const int middle = FWidth / 2;
  return x >= middle - band && x <= middle + band;
}

void CSpecialLHFlow::LoadFromXml(QVAttributeBag* bag) {
  if (!bag) return;
  QVCustomControl::LoadFromXml(bag);
  FBigFont = ReadFont(bag, "fontsize", "fontstyle", "fontname");
  FSmallFont = ReadFont(bag, "fontsizesmall", "fontstylesmall", "fontnamesmall");
  // Loading a skin puts the slide size back to these values, even after SetSlideSize; the cards
  // stay, and the middle one becomes current.
  FState.FSlideWidth = 147;
  FState.FSlideHeight = 190;
  FState.Reposition();
  FRenderer.ClearSurfaces();
  SetCurrentSlide(FState.FCount / 2);
  FinishLoad();
}

void CSpecialLHFlow::Draw() {
  if (!FLoaded || !GetSkinDC() || !FBitmap.IsOk()) return;
  FRenderer.Paint(FWidth, FHeight, &FMemoryDC);
}

void CSpecialLHFlow::InvalidateSlide() {
  // The flag has to be set before Draw, which paints through the same renderer.
  FRenderer.FIsDirty = 1;
  Draw();
  Refresh(false);
}

void CSpecialLHFlow::InsertCard(int index, std::unique_ptr<wxImage> card, const TFlowItem& item) {
  if (FState.FCount >= kFlowMaxCards) return;
  if (index < 0 || index >= FState.FCount) index = FState.FCount;
  // Runs from the end downwards so that no card is overwritten before it has moved: inserting at 1
  // among three cards moves 2 to 3, then 1 to 2.
  for (int i = FState.FCount; i > index; --i) {
    FState.FImages[i] = std::move(FState.FImages[i - 1]);
    FState.FItems[i] = FState.FItems[i - 1];
  }
  FState.FImages[index] = std::move(card);
  FState.FItems[index] = item;
  ++FState.FCount;
  FRenderer.OnSlideInserted(index);
  SetCurrentSlide(index);
}

void CSpecialLHFlow::AddItem(int index, const wxString& caption, const wxString& name,
                             const wxString& extra, const wxString& picturePath, int i1, int i2,
                             int i3, int i4) {
  wxMemoryDC* skin = GetSkinDC();
  // Checked before any drawing as well as in InsertCard, so a full row does not use up a thumbnail
  // number.
  if (!skin || FState.FCount >= kFlowMaxCards) return;
  wxBitmap bitmap(kFlowCardWidth, kFlowCardHeight, 24);
  wxString used = picturePath;
  {
    // The inner scope ends the DC and frees the bitmap from it before ConvertToImage reads the
    // bitmap below.
    wxMemoryDC dc(bitmap);
    dc.Blit(0, 0, kFlowCardWidth, kFlowCardHeight, skin, kCardSourceX, kCardSourceY);
    if (used.empty() || !wxFileName::FileExists(used)) used = NextThumbnailPath();
    const wxImage picture = LoadPicture(used);
    if (picture.IsOk()) {
      // The picture is cropped, not scaled: one of 80 x 200 gives a part of 80 x 96. The
      // intersection keeps GetSubImage within the image.
      const wxRect part = wxRect(0, 0, 127, 96).Intersect(wxRect(picture.GetSize()));
      if (!part.IsEmpty()) dc.DrawBitmap(wxBitmap(picture.GetSubImage(part)), 9, 95);
    }
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    auto centred = [&](const wxString& text, int y) {
      const wxSize size = dc.GetTextExtent(text);
      dc.DrawText(text, (kFlowCardWidth - size.GetWidth()) / 2, y);
    };
    if (FBigFont && FBigFont->IsOk()) dc.SetFont(*FBigFont);
    dc.SetTextForeground(wxColour(128, 128, 128));
    centred(caption, 16);
    if (FSmallFont && FSmallFont->IsOk()) dc.SetFont(*FSmallFont);
    dc.SetTextForeground(*wxWHITE);
    // A name up to 130 pixels wide takes one line at 64; a wider one is split over two lines
    // around that height.
    if (dc.GetTextExtent(name).GetWidth() <= kNameMaxWidth) {
      centred(name, 64);
    } else {
      wxString first;
      wxString second;
      SplitCardName(name, &first, &second);
      centred(first, 54);
      centred(second, 72);
    }
  }
  TFlowItem item;
  item.FInts[0] = i1;
  item.FInts[1] = i2;
  item.FInts[2] = i3;
  item.FInts[3] = i4;
  item.FCaption = caption;
  item.FName = name;
  item.FExtraText = extra;
  // Stores the path really used, which is the thumbnail's when the given file was missing.
  item.FPicturePath = used;
  InsertCard(index, std::make_unique<wxImage>(bitmap.ConvertToImage()), item);
}

void CSpecialLHFlow::AddSlide(const wxString& picturePath) {
  const wxImage picture = LoadPicture(picturePath);
  if (!picture.IsOk() || FState.FCount >= kFlowMaxCards) return;
  // Unlike AddItem, this leaves the centre card and a running animation as they are.
  const int index = FState.FCount;
  FState.FImages[index] = std::make_unique<wxImage>(picture);
  FState.FItems[index] = TFlowItem{};
  ++FState.FCount;
  FRenderer.DropSurface(index);
  InvalidateSlide();
}

void CSpecialLHFlow::RemoveSlide(int index) {
  if (index < 0 || index >= FState.FCount) return;
  // Moves upwards from the gap, the reverse of InsertCard; the last slot is then emptied so that
  // GetItem finds a default item there.
  for (int i = index; i < FState.FCount - 1; ++i) {
    FState.FImages[i] = std::move(FState.FImages[i + 1]);
    FState.FItems[i] = FState.FItems[i + 1];
  }
  --FState.FCount;
  FState.FImages[FState.FCount].reset();
  FState.FItems[FState.FCount] = TFlowItem{};
  FRenderer.OnSlideRemoved(index);
  // The card before the removed one becomes current, whichever was centred; removing card 0 passes
  // -1, which is clamped to 0.
  SetCurrentSlide(index - 1);
}

void CSpecialLHFlow::Clear() {
  for (int i = 0; i < kFlowMaxCards; ++i) {
    FState.FImages[i].reset();
    FState.FItems[i] = TFlowItem{};
  }
  FState.FCount = 0;
  FRenderer.ClearSurfaces();
  FState.FCentreIndex = 0;
  FAnimator.Stop(0);
  FState.Reset();
  InvalidateSlide();
}

void CSpecialLHFlow::SetCurrentSlide(int index) {
  // The inner max keeps the upper bound at 0 for an empty row, since std::clamp needs bounds in
  // order.
  index = std::clamp(index, 0, std::max(FState.FCount - 1, 0));
  FState.FCentreIndex = index;
  FState.Reset();
  FAnimator.Stop(index);
  InvalidateSlide();
}

void CSpecialLHFlow::ShowSlide(int index) {
  index = std::clamp(index, 0, std::max(FState.FCount - 1, 0));
  if (index == FState.FCentre.FSlideIndex) return;
  FAnimator.Start(index);
}

void CSpecialLHFlow::ShowPrevious() {
  const int step = FAnimator.FStep;
  const int centre = FState.FCentre.FSlideIndex;
  // A forward move is turned back to the present centre, a resting row goes one card back, and a
  // row already moving back only gets a further target: centre 5 gives 3, never below 0.
  if (step > 0) {
    FAnimator.Start(centre);
  } else if (step == 0) {
    if (centre > 0) FAnimator.Start(centre - 1);
  } else {
    FAnimator.FTarget = std::max(0, centre - 2);
  }
}

void CSpecialLHFlow::ShowNext() {
  const int step = FAnimator.FStep;
  const int centre = FState.FCentre.FSlideIndex;
  if (step < 0) {
    FAnimator.Start(centre);
  } else if (step == 0) {
    if (centre < FState.FCount - 1) FAnimator.Start(centre + 1);
  } else {
    // Mirror of ShowPrevious, capped at the last card: centre 4 of 6 cards gives 5.
    FAnimator.FTarget = std::min(centre + 2, FState.FCount - 1);
  }
}

TFlowItem CSpecialLHFlow::GetItem(int index) const {
  // The limit is the capacity, not the count; slots beyond the count hold default items.
  if (index < 0 || index >= kFlowMaxCards) return TFlowItem{};
  return FState.FItems[index];
}

void CSpecialLHFlow::SetSlideSize(int width, int height) {
  FState.FSlideWidth = width;
  FState.FSlideHeight = height;
  FState.Reposition();
  FState.Reset();
  FRenderer.ClearSurfaces();
  InvalidateSlide();
}

void CSpecialLHFlow::SetReflectionEffect(int effect) {
  FState.FReflection = std::clamp(effect, 0, 2);
  InvalidateSlide();
}

bool CSpecialLHFlow::SetBackgroundColour(const wxColour& colour) {
  FState.FBackground = colour;
  InvalidateSlide();
  return QVCustomControl::SetBackgroundColour(colour);
}

void CSpecialLHFlow::AnimationTick() {
  if (FAnimator.FRunning) UpdateAnimation();
}

void CSpecialLHFlow::UpdateAnimation() {
  const int before = FState.FCentreIndex;
  FAnimator.Update();
  InvalidateSlide();
  // Reports only a centre changed by the animation; SetCurrentSlide and the calls built on it
  // change it silently.
  if (FState.FCentreIndex != before) CallBack(OnAltPressCallback, FState.FCentreIndex, FOwnDeck);
}

void CSpecialLHFlow::Release(int deck) {
  if (!FCaptureLost) ReleaseMouseSafely();
  SetCursor(wxNullCursor);
  // The press flags are cleared before the callbacks, so a handler already sees the press as
  // ended. FCentrePress lasts until the second callback, which reports a press in the centre band
  // that did not become a drag.
  FPressed = 0;
  FCaptureLost = 0;
  CallBack(OnReleaseCallback, 0, deck);
  if (FCentrePress) CallBack(OnAltReleaseCallback, FState.FCentreIndex, deck);
  FCentrePress = 0;
}

void CSpecialLHFlow::HandleInput(QVInputEvent event) {
  if (!FLoaded) return;
  switch (event.kind) {
    case 0:  // down
      if (event.button != 1) break;
      CaptureMouseSafely();
      FPressed = 1;
      FPressX = event.x;
      // Outside the band the row moves at once on the press, not on the release.
      if (InCentreBand(event.x)) FCentrePress = 1;
      else if (event.x < FWidth / 2) ShowPrevious();
      else ShowNext();
      CallBack(OnPressCallback, 0, event.deck);
      break;
    case 1:  // up
      if (event.button == 1 && FPressed) Release(event.deck);
      break;
    case 2:  // double click
      if (event.button == 1 && InCentreBand(event.x))
        CallBack(OnDoubleClickCallback, FState.FCentreIndex, event.deck);
      break;
    case 3:  // enter
      FHover = 1;
      RedrawNow();
      break;
    case 4:  // leave
      SetCursor(wxNullCursor);
      FHover = 0;
      RedrawNow();
      break;
    case 5:  // move
      if (FPressed) {
        SetCursor(wxNullCursor);
        // Each 8 pixels count as one step: pressed at 100, a move to 107 does nothing, 108 steps
        // once and becomes the new origin.
        if (std::abs(event.x - FPressX) < kDragStep) break;
        // A drag cancels the centre press, so its release is not reported as a click on the card.
        FCentrePress = 0;
        if (event.x > FPressX) ShowNext();
        else ShowPrevious();
        FPressX = event.x;
      } else {
        SetCursor(InCentreBand(event.x) ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
      }
      break;
    default: break;
  }
}

void CSpecialLHFlow::OnCaptureLost(wxMouseCaptureLostEvent&) {
  FCaptureLost = 1;
  if (FPressed) Release(FOwnDeck);
}
