#pragma once
// The cover flow's model and software renderer: a row of picture cards, the
// centre one facing the viewer and up to six a side turned away, each with a
// (blurred) mirror image below it. Geometry is integer fixed point (10
// fraction bits, angles in 1/1024 of a turn) over a 65-entry sine table; the
// picture is drawn column by column into a 24-bit RGB image. GUI thread only.
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>

#include <map>
#include <memory>
#include <vector>

class wxDC;

constexpr int kFlowMaxCards = 128;
constexpr int kFlowSideCards = 6;
constexpr int kFlowMaxRays = 4096;

// a x b, both fixed point.
int FixedMul(long long a, long long b);
// a / b, both fixed point; 0 for b = 0.
int FixedDiv(long long a, long long b);
int FixedSin(int angle);
int FixedCos(int angle);
// The 65 entries of the sine table (entry 64 repeats entry 0).
const int* FixedSinTable();

struct TFlowSlide {
  int FSlideIndex = 0;
  int FAngle = 0;
  int FCx = 0;
  int FCy = 0;
  int FBlend = 0;
};

struct TFlowItem {
  int FInts[4] = {-1, -1, -1, -1};
  wxString FCaption;
  wxString FName;
  wxString FExtraText;
  wxString FPicturePath;
};

struct TFlowState {
  TFlowState();
  // Offsets from the slide width.
  void Reposition();
  // Places every card at rest around FCentreIndex.
  void Reset();

  wxColour FBackground = *wxBLACK;
  int FSlideWidth = 150;
  int FSlideHeight = 200;
  int FReflection = 2;
  std::unique_ptr<wxImage> FImages[kFlowMaxCards];
  TFlowItem FItems[kFlowMaxCards];
  int FCount = 0;
  int FTiltAngle = 199;
  int FSpacing = 40;
  int FOffsetX = 0;
  int FOffsetY = 0;
  TFlowSlide FCentre;
  TFlowSlide FLeft[kFlowMaxCards];
  TFlowSlide FRight[kFlowMaxCards];
  int FLeftCount = kFlowSideCards;
  int FRightCount = kFlowSideCards;
  int FCentreIndex = 0;
};

class TFlowAnimator {
 public:
  explicit TFlowAnimator(TFlowState* state) : FState(state) {}
  void Start(int target);
  void Stop(int index);
  // One animation step.
  void Update();

  TFlowState* FState;
  int FTarget = 0;
  int FStep = 0;
  long long FFrame = 0;
  int FRunning = 0;
};

class PictureFlowAbstractRenderer {
 public:
  explicit PictureFlowAbstractRenderer(TFlowState* state) : FState(state) {}
  virtual ~PictureFlowAbstractRenderer() = default;
  virtual void Init(int width, int height) = 0;
  // Renders when dirty (re-initialising for a new size) and copies the
  // picture to dc at (0, 0) when dc is given.
  virtual void Paint(int width, int height, wxDC* dc) = 0;
  virtual void DropSurface(int index) = 0;
  virtual void OnSlideRemoved(int index) = 0;
  virtual void OnSlideInserted(int index) = 0;

  TFlowState* FState;
  int FIsDirty = 0;
};

class PictureFlowSoftwareRenderer : public PictureFlowAbstractRenderer {
 public:
  explicit PictureFlowSoftwareRenderer(TFlowState* state) : PictureFlowAbstractRenderer(state) {}
  void Init(int width, int height) override;
  void Paint(int width, int height, wxDC* dc) override;
  void DropSurface(int index) override;
  void OnSlideRemoved(int index) override;
  void OnSlideInserted(int index) override;
  // Drops every cached surface.
  void ClearSurfaces() { FSurfaces.clear(); }

  const wxImage& GetBuffer() const { return FBuffer; }
  int GetRayCount() const { return static_cast<int>(FRays.size()); }
  int GetRay(int i) const { return FRays[static_cast<size_t>(i)]; }

  // The card picture scaled, transposed and mirrored for drawing: 2 x
  // height wide and width tall.
  static std::unique_ptr<wxImage> PrepareSurface(const wxImage& picture, int width, int height,
                                                 int effect);

 private:
  const wxImage* GetSurface(int index);
  // Draws slide over columns c1..c2; the first and last column drawn, or
  // first > last when nothing was drawn.
  void RenderSlide(const TFlowSlide& slide, int c1, int c2, int* first, int* last);
  void Render();

  int FWidth = 0;
  int FHeight = 0;
  wxColour FBackground = *wxBLACK;
  int FReflection = 2;
  wxImage FBuffer;
  std::vector<int> FRays;
  std::map<int, std::unique_ptr<wxImage>> FSurfaces;
};

// Splits a card name that is too wide for one line at the blank nearest to
// its middle (the left side first at each distance); a name without a blank
// there is cut at its middle. Returns the two halves.
void SplitCardName(const wxString& name, wxString* first, wxString* second);
