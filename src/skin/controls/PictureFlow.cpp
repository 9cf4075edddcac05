/*
 * Draws a row of cards in perspective into an RGB buffer and moves the row from one centre card to
 * another. TFlowAnimator::Update advances a position with 16 fraction bits and rewrites the angle,
 * place and blend of the slides in the shared TFlowState; the renderer reads these slides and
 * follows one ray per screen column to each card. Paint renders when FIsDirty is set, so code that
 * moves the slides must set that flag to show it. Prepared card pictures are cached by index, and
 * the keys must follow insertions and removals in the state.
 */
#include "skin/controls/PictureFlow.h"

#include <wx/bitmap.h>
#include <wx/dc.h>

#include <algorithm>
#include <cstdlib>

namespace {

// floor(1024 x sin(2 pi x (16 i + 0.5) / 1024)), entry 64 = entry 0.
constexpr int kSinTable[65] = {
    3,     103,   202,   300,   394,   485,   571,   652,   726,   793,   853,   904,  947,
    980,   1004,  1019,  1023,  1018,  1003,  978,   944,   901,   849,   789,   721,  647,
    566,   479,   388,   294,   196,   97,    -4,    -104,  -203,  -301,  -395,  -486, -572,
    -653,  -727,  -794,  -854,  -905,  -948,  -981,  -1005, -1020, -1024, -1019, -1004, -979,
    -945,  -902,  -850,  -790,  -722,  -648,  -567,  -480,  -389,  -295,  -197,  -98,  3};

}  // namespace

// The product of two values with 10 fraction bits has 20, so 10 are shifted out: 512 x 512 gives
// 256, that is 0.5 x 0.5 = 0.25. A negative product rounds down, not towards zero.
int FixedMul(long long a, long long b) { return static_cast<int>((a * b) >> 10); }

int FixedDiv(long long a, long long b) {
  if (b == 0) return 0;
  // Dividing with 20 extra bits before dropping 10 keeps the fraction: 1024 / 2048 gives 512,
  // which is 0.5.
  return static_cast<int>(((a << 20) / b) >> 10);
}

int FixedSin(int angle) {
  int a = angle % 1024;
  if (a < 0) a += 1024;
  const int i = a >> 4;
  // Interpolates between entries 16 angle units apart; i reaches 63, so entry 64 must exist. Angle
  // 199 has i = 12 and gives 947 + 7 x 33 / 16 = 961.
  return kSinTable[i] + (a - 16 * i) * (kSinTable[i + 1] - kSinTable[i]) / 16;
}

int FixedCos(int angle) { return FixedSin(angle + 256); }

const int* FixedSinTable() { return kSinTable; }

// ---- state ----

TFlowState::TFlowState() { Reposition(); }

void TFlowState::Reposition() {
  const int w = FSlideWidth;
  // Width 150 and tilt 199 have cosine 347, so this is 75 x 677 + 153600 = 204375, about 199.6
  // pixels. After a change of width or tilt call Reposition before Reset, which copies the offsets
  // into the slides.
  FOffsetX = (w / 2) * (1024 - FixedCos(FTiltAngle)) + w * 1024;
  FOffsetY = (w / 2) * FixedSin(FTiltAngle) + w * 256;
}

void TFlowState::Reset() {
  // Slot 0 on each side is next to the centre. Slide indexes may run below 0 or past the last
  // card; GetSurface answers null for those and nothing is drawn.
  FCentre = {FCentreIndex, 0, 0, 0, 256};
  for (int i = 0; i < FLeftCount; ++i)
    FLeft[i] = {FCentreIndex - 1 - i, FTiltAngle, -(FOffsetX + FSpacing * i * 1024), FOffsetY, 256};
  for (int i = 0; i < FRightCount; ++i)
    FRight[i] = {FCentreIndex + 1 + i, -FTiltAngle, FOffsetX + FSpacing * i * 1024, FOffsetY, 256};
  if (FLeftCount > 5) FLeft[4].FBlend = 128, FLeft[5].FBlend = 0;
  if (FRightCount > 5) FRight[4].FBlend = 128, FRight[5].FBlend = 0;
}

// ---- animator ----

void TFlowAnimator::Start(int target) {
  FTarget = target;
  // A call during a run replaces just the target; Update turns the direction round if the new
  // target lies behind.
  if (!FRunning && FState) {
    FRunning = 1;
    FStep = target < FState->FCentre.FSlideIndex ? -1 : 1;
  }
}

void TFlowAnimator::Stop(int index) {
  FTarget = index;
  FStep = 0;
  FFrame = static_cast<long long>(index) * 65536;
  FRunning = 0;
}

void TFlowAnimator::Update() {
  if (!FRunning || !FState || FStep == 0) return;
  TFlowState& s = *FState;
  // The speed follows the distance to the target, capped at two cards of 65536 units each: two
  // cards give 33264 units a step, one card 16944 and the target itself 512, so the row slows down
  // but never stalls.
  const long long d = std::min<long long>(std::llabs(FFrame - static_cast<long long>(FTarget) * 65536), 131072);
  const int a = static_cast<int>(1024 * (d - 65536) / 262144);
  const long long speed = 512 + 16384LL * (1024 + FixedSin(a)) / 1024;
  FFrame += speed * FStep;

  int index = static_cast<int>(FFrame >> 16);
  // The shift rounds down and on the way left names the card ahead; adding one keeps the old card
  // as the centre until the position has passed the next whole card.
  if (FStep < 0) ++index;
  const int pos = static_cast<int>(FFrame & 0xFFFF);
  const int neg = 65536 - pos;
  const int tick = FStep < 0 ? neg : pos;
  const int ftick = (tick * 1024) >> 16;

  if (index != s.FCentreIndex) {
    s.FCentreIndex = index;
    FFrame = static_cast<long long>(index) * 65536;
    s.FCentre.FSlideIndex = index;
    for (int i = 0; i < s.FLeftCount; ++i) s.FLeft[i].FSlideIndex = index - 1 - i;
    for (int i = 0; i < s.FRightCount; ++i) s.FRight[i].FSlideIndex = index + 1 + i;
  }

  // The centre card moves towards slot 0 of the side it leaves for: a step to the right takes it
  // to the left. At tick 32768 it has half the tilt, 99, and half the offset.
  s.FCentre.FAngle = static_cast<int>((static_cast<long long>(FStep) * tick * s.FTiltAngle) >> 16);
  s.FCentre.FCx = -FStep * FixedMul(s.FOffsetX, ftick);
  s.FCentre.FCy = FixedMul(s.FOffsetY, ftick);

  if (s.FCentreIndex == FTarget) {
    Stop(FTarget);
    s.Reset();
    return;
  }

  for (int i = 0; i < s.FLeftCount; ++i) {
    TFlowSlide& slide = s.FLeft[i];
    slide.FAngle = s.FTiltAngle;
    slide.FCx = -(s.FOffsetX + s.FSpacing * i * 1024 + FStep * s.FSpacing * ftick);
    slide.FCy = s.FOffsetY;
  }
  for (int i = 0; i < s.FRightCount; ++i) {
    TFlowSlide& slide = s.FRight[i];
    slide.FAngle = -s.FTiltAngle;
    slide.FCx = s.FOffsetX + s.FSpacing * i * 1024 - FStep * s.FSpacing * ftick;
    slide.FCy = s.FOffsetY;
  }
  if (FStep > 0) {
    // The card coming in uses the part of the way still to go, so it reaches angle 0 as the old
    // centre reaches its slot. This must follow the loops above, which have just placed slot 0 as
    // a resting side card.
    const int f = (neg * 1024) >> 16;
    s.FRight[0].FAngle = -static_cast<int>((static_cast<long long>(neg) * s.FTiltAngle) >> 16);
    s.FRight[0].FCx = FixedMul(s.FOffsetX, f);
    s.FRight[0].FCy = FixedMul(s.FOffsetY, f);
  } else {
    const int f = (pos * 1024) >> 16;
    s.FLeft[0].FAngle = static_cast<int>((static_cast<long long>(pos) * s.FTiltAngle) >> 16);
    s.FLeft[0].FCx = -FixedMul(s.FOffsetX, f);
    s.FLeft[0].FCy = FixedMul(s.FOffsetY, f);
  }

  if (FTarget < index && FStep > 0) FStep = -1;
  if (FTarget > index && FStep < 0) FStep = 1;

  // h runs from 0 to 127 across one card. On a step to the right the left slots fade towards the
  // value of the slot beyond them, 256 to 128 and 128 to 0, because each slide moves out by one
  // slot when the centre changes; the right slots brighten instead.
  const int h = pos / 512;
  for (int i = 0; i < s.FLeftCount; ++i) s.FLeft[i].FBlend = 256;
  for (int i = 0; i < s.FRightCount; ++i) s.FRight[i].FBlend = 256;
  const int n = s.FLeftCount;
  if (n >= 3) {
    s.FLeft[n - 1].FBlend = FStep > 0 ? 0 : 128 - h;
    s.FLeft[n - 2].FBlend = (FStep > 0 ? 128 : 256) - h;
    s.FLeft[n - 3].FBlend = FStep > 0 ? 256 - h : 256;
  }
  const int m = s.FRightCount;
  if (m >= 3) {
    s.FRight[m - 1].FBlend = FStep > 0 ? h : 0;
    s.FRight[m - 2].FBlend = FStep > 0 ? 128 + h : h;
    s.FRight[m - 3].FBlend = FStep > 0 ? 256 : 128 + h;
  }
}

// ---- renderer ----

void PictureFlowSoftwareRenderer::Init(int width, int height) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  FBuffer = FWidth > 0 && FHeight > 0 ? wxImage(FWidth, FHeight, true) : wxImage();
  int n = (FWidth + 1) / 2;
  n = std::min(n, kFlowMaxRays / 2);
  const int m = (FHeight + 1) / 2;
  FRays.assign(static_cast<size_t>(2 * n), 0);
  for (int i = 0; i < n && m > 0; ++i) {
    // Slope of the ray through the middle of a column, i + 0.5 columns from the centre over a
    // distance of 2m: with height 480, i = 0 gives 512 / 480 = 1 and i = 319 gives 681.
    const int g = (512 + i * 1024) / (2 * m);
    FRays[static_cast<size_t>(n - 1 - i)] = -g;
    FRays[static_cast<size_t>(n + i)] = g;
  }
  FIsDirty = 1;
}

std::unique_ptr<wxImage> PictureFlowSoftwareRenderer::PrepareSurface(const wxImage& picture, int w,
                                                                     int h, int effect) {
  if (!picture.IsOk() || w < 1 || h < 1) return nullptr;
  const wxImage img = picture.Scale(w, h, wxIMAGE_QUALITY_HIGH);
  // Each row holds one picture column, so RenderSlide reads a screen column from one run of bytes.
  // With h = 200 a row has 66 black pixels, 200 of the card and 134 of the mirror.
  auto surface = std::make_unique<wxImage>(2 * h, w, true);
  unsigned char* out = surface->GetData();
  const unsigned char* in = img.GetData();
  const int sw = 2 * h;
  auto put = [&](int row, int col, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char* p = out + (static_cast<size_t>(row) * sw + col) * 3;
    p[0] = r, p[1] = g, p[2] = b;
  };
  auto copyPicture = [&]() {
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        const unsigned char* p = in + (static_cast<size_t>(y) * w + x) * 3;
        put(x, h / 3 + y, p[0], p[1], p[2]);
      }
  };
  copyPicture();
  if (effect > 0) {
    const int hr = 2 * h - h - h / 3;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < hr; ++y) {
        const unsigned char* p = in + (static_cast<size_t>(h - 1 - y) * w + x) * 3;
        // The mirror starts at half brightness and fades out: with hr = 134 the scale is 128 at y
        // = 0, 64 at y = 67 and 0 at y = 133.
        const int scale = 128 * (hr - y) / hr;
        put(x, h + h / 3 + y, static_cast<unsigned char>(p[0] * scale / 256),
            static_cast<unsigned char>(p[1] * scale / 256), static_cast<unsigned char>(p[2] * scale / 256));
      }
  }
  if (effect == 2) {
    // The mirror area: columns h .. 2h - 1 of every row.
    auto sweep = [&](int count, int length, auto at) {
      for (int line = 0; line < count; ++line) {
        int acc[3];
        unsigned char* first = at(line, 0);
        for (int c = 0; c < 3; ++c) acc[c] = 16 * first[c];
        for (int k = 1; k < length; ++k) {
          unsigned char* p = at(line, k);
          for (int c = 0; c < 3; ++c) {
            // Moves the running mean, which has 4 fraction bits, halfway to the pixel, so a 0
            // after a 100 becomes 50. Sweeps in opposite directions keep the smear from leaning to
            // one side.
            acc[c] += (16 * p[c] - acc[c]) >> 1;
            p[c] = static_cast<unsigned char>(acc[c] >> 4);
          }
        }
      }
    };
    auto pixel = [&](int row, int col) { return out + (static_cast<size_t>(row) * sw + col) * 3; };
    for (int pass = 0; pass < 2; ++pass) {
      sweep(h, w, [&](int col, int k) { return pixel(k, h + col); });              // down each column
      sweep(w, h, [&](int row, int k) { return pixel(row, h + k); });              // along each row
      sweep(h, w, [&](int col, int k) { return pixel(w - 1 - k, h + col); });      // back up
      sweep(w, h, [&](int row, int k) { return pixel(row, 2 * h - 1 - k); });      // back along
    }
    // The blurred area starts at column h, but the card reaches h + h / 3 - 1, so its lower part
    // was blurred too and is copied again.
    copyPicture();
  }
  return surface;
}

const wxImage* PictureFlowSoftwareRenderer::GetSurface(int index) {
  if (index < 0 || index >= FState->FCount) return nullptr;
  auto it = FSurfaces.find(index);
  if (it != FSurfaces.end()) return it->second.get();
  const wxImage* picture = FState->FImages[index].get();
  if (!picture) return nullptr;
  auto surface = PrepareSurface(*picture, FState->FSlideWidth, FState->FSlideHeight, FReflection);
  const wxImage* result = surface.get();
  if (surface) FSurfaces[index] = std::move(surface);
  return result;
}

void PictureFlowSoftwareRenderer::RenderSlide(const TFlowSlide& slide, int c1, int c2, int* first,
                                              int* last) {
  *first = 1;
  *last = 0;
  if (slide.FBlend <= 0) return;
  const wxImage* surface = GetSurface(slide.FSlideIndex);
  if (!surface) return;
  const int sw = surface->GetHeight();
  const int sh = surface->GetWidth();
  const int W = FWidth;
  const int H = FHeight;
  if (W < 1 || H < 1) return;
  if (c1 > c2) std::swap(c1, c2);
  if (c1 < 0) c1 = 0;
  if (c2 < 0) c2 = W - 1;
  c1 = std::min(c1, W - 1);
  c2 = std::min(c2, W - 1);

  const long long distance = H;
  const long long dx = FixedCos(slide.FAngle);
  const long long dy = FixedSin(slide.FAngle);
  const long long cx = slide.FCx;
  const long long cy = slide.FCy;
  const long long xs = cx - FState->FSlideWidth * dx / 2;
  const long long ys = cy - FState->FSlideWidth * dy / 2;
  const long long edge = distance * 1024 + ys;
  // A card seen exactly edge-on has no left edge.
  if (edge == 0) return;
  // Projects the card's left edge to find the first column worth trying. A centre card 150 wide at
  // rest in 640 x 480 gives 245, which is 320 - 75.
  const int xi = static_cast<int>(std::max<long long>(0, (W * 1024LL / 2 + FixedDiv(xs * H, edge)) >> 10));
  if (xi >= W) return;

  const unsigned char* src = surface->GetData();
  unsigned char* dst = FBuffer.GetData();
  const int rays = static_cast<int>(FRays.size());
  const int blend = slide.FBlend;
  for (int x = std::max(xi, c1); x <= c2 && x < rays; ++x) {
    const long long ray = FRays[static_cast<size_t>(x)];
    long long k = ray;
    long long hitY = 0;
    if (dy != 0) {
      k -= FixedDiv(dx, dy);
      // A ray parallel to the card never meets it.
      if (k == 0) continue;
      hitY = -FixedDiv(ray * distance - cx + cy * dx / dy, k);
    }
    const long long dist = distance * 1024 + hitY;
    if (dist < 0) continue;
    if (dx == 0) continue;
    const long long hitX = FixedMul(dist, ray);
    const long long column = sw / 2 + (FixedDiv(hitX - cx, dx) >> 10);
    if (column >= sw) break;
    if (column < 0) continue;

    // Picture rows per screen row: 1024, or one to one, at depth H. A hit 110475 deeper with
    // height 480 gives 601995 / 480 = 1254, so the card shrinks to about 82 percent.
    const long long step = dist / H;
    int y1 = H / 2;
    int y2 = y1 + 1;
    long long p1 = (sh / 2) * 1024LL - step / 2;
    long long p2 = (sh / 2) * 1024LL + step / 2;
    const unsigned char* line = src + static_cast<size_t>(column) * sh * 3;
    auto plot = [&](int y, long long p) {
      // p1 and p2 lie evenly about the middle, so when p1 reaches 0, p2 is sh x 1024, one past the
      // last pixel, and must be clamped.
      const long long col = std::min<long long>(p >> 10, sh - 1);
      const unsigned char* s = line + col * 3;
      unsigned char* d = dst + (static_cast<size_t>(y) * W + x) * 3;
      if (blend >= 256) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      } else {
        // Dims the pixel towards black; it is not mixed with what lies behind.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>(s[c] * blend / 256);
      }
    };
    while (y1 >= 0 && y2 < H && p1 >= 0) {
      plot(y1, p1);
      plot(y2, p2);
      p1 -= step;
      p2 += step;
      --y1;
      ++y2;
    }
    if (*first > *last) *first = x;
    *last = x;
  }
}

void PictureFlowSoftwareRenderer::Render() {
  const TFlowState& s = *FState;
  int first = 0;
  int last = 0;
  RenderSlide(s.FCentre, 0, FWidth - 1, &first, &last);
  const bool centreDrawn = first <= last;
  // Cards are drawn from the centre outwards, each into the columns still free, so a nearer card
  // hides a farther one. If the centre draws nothing, the sides may use the full width.
  int leftEdge = centreDrawn ? first : FWidth;
  int rightEdge = centreDrawn ? last : -1;
  for (int i = 0; i < s.FLeftCount; ++i) {
    // Without this stop RenderSlide would swap the range 0..-1, clamp it and paint over column 0.
    if (leftEdge <= 0) break;
    RenderSlide(s.FLeft[i], 0, leftEdge - 1, &first, &last);
    if (first <= last) leftEdge = first;
  }
  for (int i = 0; i < s.FRightCount; ++i) {
    if (rightEdge >= FWidth - 1) break;
    RenderSlide(s.FRight[i], rightEdge + 1, FWidth - 1, &first, &last);
    if (first <= last) rightEdge = last;
  }
}

void PictureFlowSoftwareRenderer::Paint(int width, int height, wxDC* dc) {
  if (width != FWidth || height != FHeight || !FBuffer.IsOk()) Init(width, height);
  if (FBackground != FState->FBackground) {
    FBackground = FState->FBackground;
    FIsDirty = 1;
  }
  if (FReflection != FState->FReflection) {
    FReflection = FState->FReflection;
    // The mirror is part of each prepared surface, so a new effect calls for new surfaces.
    FSurfaces.clear();
    FIsDirty = 1;
  }
  if (!FBuffer.IsOk()) return;
  if (FIsDirty) {
    FBuffer.Clear(0);
    Render();
    FIsDirty = 0;
  }
  if (dc) dc->DrawBitmap(wxBitmap(FBuffer, 24), 0, 0);
}

void PictureFlowSoftwareRenderer::DropSurface(int index) { FSurfaces.erase(index); }

void PictureFlowSoftwareRenderer::OnSlideRemoved(int index) {
  // Erase before the shift, or the removed card and the one after it would both claim this key.
  // FIsDirty is left alone here.
  FSurfaces.erase(index);
  std::map<int, std::unique_ptr<wxImage>> moved;
  for (auto& [key, surface] : FSurfaces) moved[key > index ? key - 1 : key] = std::move(surface);
  FSurfaces = std::move(moved);
}

void PictureFlowSoftwareRenderer::OnSlideInserted(int index) {
  std::map<int, std::unique_ptr<wxImage>> moved;
  for (auto& [key, surface] : FSurfaces)
    if (key < index) moved[key] = std::move(surface);
    else moved[key + 1] = std::move(surface);
  FSurfaces = std::move(moved);
}

void SplitCardName(const wxString& name, wxString* first, wxString* second) {
  const int length = static_cast<int>(name.length());
  const int middle = length / 2;
  for (int d = 0; d <= length; ++d) {
    for (int at : {middle - d, middle + d}) {
      // The blank goes to neither half: "A Long Name" has its middle at 5 and splits at 6 into "A
      // Long" and "Name". first must not point at name, which is read again after first is
      // written.
      if (at < 0 || at >= length || name[static_cast<size_t>(at)] != ' ') continue;
      *first = name.Left(static_cast<size_t>(at));
      *second = name.Mid(static_cast<size_t>(at + 1));
      return;
    }
  }
  *first = name.Left(static_cast<size_t>(middle));
  *second = name.Mid(static_cast<size_t>(middle));
}
