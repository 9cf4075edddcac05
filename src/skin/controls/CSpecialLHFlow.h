#pragma once
// The skin's cover flow: a row of picture cards drawn by the software
// renderer of PictureFlow.h. The owner adds cards (a card picture with a
// caption and a name drawn on a piece of the skin picture), sets or animates
// the centre card and drives the animation from the GUI tick; clicks and
// drags move the row, and the callbacks report presses and the centre card.
// GUI thread only.
#include <memory>

#include "skin/controls/PictureFlow.h"
#include "skin/windows/QVCustomControl.h"

constexpr int kFlowCardWidth = 147;
constexpr int kFlowCardHeight = 202;

class CSpecialLHFlow : public QVCustomControl {
 public:
  CSpecialLHFlow(wxWindow* parent, int controlId, int deck);
  ~CSpecialLHFlow() override;

  void LoadFromXml(QVAttributeBag* bag) override;
  void HandleInput(QVInputEvent event) override;
  void Draw() override;
  void OnCaptureLost(wxMouseCaptureLostEvent& event) override;

  // Draws a card and inserts it before index (-1 or past the end: appends),
  // then makes it current. Nothing without the skin picture or when full.
  void AddItem(int index, const wxString& caption, const wxString& name, const wxString& extra,
               const wxString& picturePath, int i1, int i2, int i3, int i4);
  // Appends the picture file itself as a card.
  void AddSlide(const wxString& picturePath);
  void RemoveSlide(int index);
  void Clear();
  void SetCurrentSlide(int index);
  void ShowSlide(int index);
  void ShowNext();
  void ShowPrevious();
  int GetCurrentSlide() const { return FState.FCentreIndex; }
  int GetSlideCount() const { return FState.FCount; }
  wxSize GetSlideSize() const { return wxSize(FState.FSlideWidth, FState.FSlideHeight); }
  int GetReflectionEffect() const { return FState.FReflection; }
  wxColour GetBackgroundColour() const { return FState.FBackground; }
  TFlowItem GetItem(int index) const;
  void SetSlideSize(int width, int height);
  void SetReflectionEffect(int effect);
  // The card row's background (the window's too).
  bool SetBackgroundColour(const wxColour& colour) override;
  void InvalidateSlide();
  void AnimationTick();
  void UpdateAnimation();

  // 1 when x lies in the centre band (within 2/3 of a slide width of the
  // middle).
  int InCentreBand(int x) const;
  const TFlowAnimator& Animator() const { return FAnimator; }
  const TFlowState& State() const { return FState; }
  const PictureFlowSoftwareRenderer& Renderer() const { return FRenderer; }
  // The picture a card without its own uses: "thumbnails/N.bmp" under the
  // program folder, N running 1..9 over the process.
  static wxString NextThumbnailPath();

  QVControlCallback OnPressCallback = nullptr;
  QVControlCallback OnReleaseCallback = nullptr;
  QVControlCallback OnAltPressCallback = nullptr;
  QVControlCallback OnAltReleaseCallback = nullptr;
  QVControlCallback OnDoubleClickCallback = nullptr;

  int FPressed = 0;
  int FPressX = 0;
  int FCentrePress = 0;
  int FCaptureLost = 0;
  int FHover = 0;

 private:
  void Release(int deck);
  void InsertCard(int index, std::unique_ptr<wxImage> card, const TFlowItem& item);

  TFlowState FState;
  TFlowAnimator FAnimator{&FState};
  PictureFlowSoftwareRenderer FRenderer{&FState};
  std::unique_ptr<wxFont> FBigFont;
  std::unique_ptr<wxFont> FSmallFont;
};
