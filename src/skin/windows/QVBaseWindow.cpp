#include "skin/windows/QVBaseWindow.h"

#include <cairo.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/pen.h>
#include <wx/window.h>

#include <cstddef>
#include <cstdint>

#include "common/DebugLog.h"

int g_displayChanged = 0;

namespace {
struct SkinWindowList {
  QVBaseWindow* windows[kMaxSkinWindows] = {};
  int count = 0;
};
SkinWindowList g_skinWindows;

struct SkinBackBuffer {
  wxMemoryDC* surface = nullptr;
  wxBitmap* bitmap = nullptr;
  wxImage* image = nullptr;
};
SkinBackBuffer g_skinBackBuffer;

void ForgetSkinPicture() {
  if (g_skinBackBuffer.surface) g_skinBackBuffer.surface->SelectObject(wxNullBitmap);
  delete g_skinBackBuffer.bitmap;
  g_skinBackBuffer.bitmap = nullptr;
  delete g_skinBackBuffer.image;
  g_skinBackBuffer.image = nullptr;
}

void EnsureImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

// cairo's premultiplication (exact division by 255, rounded), as the
// toolkit's own conversion does it.
inline uint8_t Premultiply(uint8_t value, uint8_t alpha) {
  const unsigned t = static_cast<unsigned>(value) * alpha + 0x80;
  return static_cast<uint8_t>(((t >> 8) + t) >> 8);
}

// Writes the decoded picture straight into the cairo surface that dc draws
// on (selected empty bitmap of the picture's size). The toolkit's own road
// for a picture of several megabytes makes three more copies (image to
// pixbuf, pixbuf to a source surface, source painted onto the bitmap's
// surface). False when dc offers no image surface of the expected form.
bool FillSurfaceFromImage(wxMemoryDC& dc, const wxImage& image) {
  wxGraphicsContext* context = dc.GetGraphicsContext();
  auto* cr = context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
  if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_t* surface = cairo_get_target(cr);
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const uint8_t* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != (alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24) ||
      cairo_image_surface_get_width(surface) != width || cairo_image_surface_get_height(surface) != height)
    return false;
  cairo_surface_flush(surface);
  uint8_t* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  if (!pixels) return false;
  const uint8_t* rgb = image.GetData();
  for (int y = 0; y < height; ++y) {
    // Native-endian 32-bit pixels on this little-endian platform: B, G, R, A.
    uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    const uint8_t* from = rgb + static_cast<size_t>(y) * width * 3;
    const uint8_t* fromAlpha = alpha ? alpha + static_cast<size_t>(y) * width : nullptr;
    for (int x = 0; x < width; ++x, row += 4, from += 3) {
      if (!fromAlpha) {
        row[0] = from[2];
        row[1] = from[1];
        row[2] = from[0];
        row[3] = 0;  // unused by this format; as the toolkit leaves it
        continue;
      }
      const uint8_t a = fromAlpha[x];
      row[0] = Premultiply(from[2], a);
      row[1] = Premultiply(from[1], a);
      row[2] = Premultiply(from[0], a);
      row[3] = a;
    }
  }
  cairo_surface_mark_dirty(surface);
  return true;
}

// The back buffer's bitmap for image, selected into surface.
wxBitmap* SelectSkinPicture(wxMemoryDC& surface, const wxImage& image) {
  // A mask colour needs the toolkit's mask; the rare picture with one takes
  // its road.
  if (!image.HasMask()) {
    auto* bitmap = new wxBitmap();
    if (bitmap->Create(image.GetWidth(), image.GetHeight(), image.HasAlpha() ? 32 : 24)) {
      surface.SelectObject(*bitmap);
      if (FillSurfaceFromImage(surface, image)) return bitmap;
      surface.SelectObject(wxNullBitmap);
    }
    delete bitmap;
  }
  auto* bitmap = new wxBitmap(image, -1);
  surface.SelectObject(*bitmap);
  return bitmap;
}
}  // namespace

QVBaseWindow::QVBaseWindow() : FBackColour(*wxWHITE), FBorderColour(*wxBLACK) {
  if (g_skinWindows.count == 0) {
    if (!g_skinBackBuffer.surface) g_skinBackBuffer.surface = new wxMemoryDC();
    ForgetSkinPicture();
    for (QVBaseWindow*& entry : g_skinWindows.windows) entry = nullptr;
  }
  // The first free entry: the end of the list while windows go in the
  // reverse order of their making, and no live window overwritten if not.
  for (QVBaseWindow*& entry : g_skinWindows.windows) {
    if (entry) continue;
    entry = this;
    ++g_skinWindows.count;
    return;
  }
  DebugLog("skin window not listed - the list holds %d windows", kMaxSkinWindows);
}

QVBaseWindow::~QVBaseWindow() {
  for (QVBaseWindow*& entry : g_skinWindows.windows) {
    if (entry != this) continue;
    entry = nullptr;
    --g_skinWindows.count;
    if (g_skinWindows.count == 0) {
      ForgetSkinPicture();
      delete g_skinBackBuffer.surface;
      g_skinBackBuffer.surface = nullptr;
    }
    break;
  }
}

void QVBaseWindow::ApplySkinWindow(const TQVSkinWindowRecord& record) {
  FClientWidth = record.width;
  FClientHeight = record.height;
  FPictureX = record.upx < 0 ? 0 : record.upx;
  FPictureY = record.upy < 0 ? 0 : record.upy;
  FPosX = record.posx;
  FPosY = record.posy;
  FIsDialog = record.dialog;
  if (record.posx != -1) {
    wxPoint origin(0, 0);
    if (wxWindow* parent = GetParentWindow()) origin = parent->ClientToScreen(wxPoint(0, 0));
    MoveWindow(origin.x + record.posx, origin.y + record.posy);
  }
  FUseColors = record.useColors;
  FBackColour = record.backColor;
  FBorderColour = record.borderColor;
  SetWindowClientSize(record.width, record.height);
}

void QVBaseWindow::DrawSkinBackground(wxDC& dc, int useColours) {
  if (FClientWidth < 1 || FClientHeight < 1) return;
  if (useColours && FUseColors == 1) {
    dc.SetPen(wxPen(FBorderColour.IsOk() ? FBorderColour : *wxBLACK, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(FBackColour.IsOk() ? FBackColour : *wxWHITE, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, FClientWidth, FClientHeight);
    dc.SetPen(wxNullPen);
    return;
  }
  wxMemoryDC* skin = g_skinBackBuffer.surface;
  if (!skin || !g_skinBackBuffer.bitmap || !skin->IsOk()) return;
  if (FContentX != 0 || FContentY != 0) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    const wxSize size = dc.GetSize();
    dc.DrawRectangle(0, 0, size.GetWidth(), size.GetHeight());
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
  }
  dc.Blit(FContentX, FContentY, FClientWidth, FClientHeight, skin, FPictureX, FPictureY, wxCOPY);
}

void QVBaseWindow::SetContentOffset(wxWindow* self, int x, int y) {
  if (!self || (x == FContentX && y == FContentY)) return;
  const int dx = x - FContentX, dy = y - FContentY;
  for (wxWindow* child : self->GetChildren()) {
    if (child->IsTopLevel()) continue;
    const wxPoint at = child->GetPosition();
    child->Move(at.x + dx, at.y + dy);
  }
  FContentX = x;
  FContentY = y;
  self->Refresh(false);
}

void QVBaseWindow::EraseSkinBackground(wxEraseEvent& event, wxWindow* window, int useColours) {
  if (wxDC* dc = event.GetDC()) {
    DrawSkinBackground(*dc, useColours);
  } else {
    wxClientDC client(window);
    DrawSkinBackground(client, useColours);
  }
}

QVBaseWindow* GetSkinWindow(int index) {
  if (index < 0 || index >= kMaxSkinWindows) return nullptr;
  return g_skinWindows.windows[index];
}

int GetSkinWindowCount() { return g_skinWindows.count; }

wxMemoryDC* GetSkinBackBufferDC() { return g_skinBackBuffer.surface; }
wxBitmap* GetSkinBitmap() { return g_skinBackBuffer.bitmap; }
wxImage* GetSkinImage() { return g_skinBackBuffer.image; }

int LoadSkinBitmap(const wxString& path) {
  for (QVBaseWindow* window : g_skinWindows.windows)
    if (window) window->FreezeWindow();
  ForgetSkinPicture();
  EnsureImageHandlers();
  auto* image = new wxImage();
  bool loaded = false;
  {
    wxLogNull quiet;  // a bad picture is reported by the caller, not by a toolkit box
    loaded = image->LoadFile(path, wxBITMAP_TYPE_ANY) && image->IsOk();
  }
  int result = 0;
  if (loaded && g_skinBackBuffer.surface) {
    g_skinBackBuffer.image = image;
    g_skinBackBuffer.bitmap = SelectSkinPicture(*g_skinBackBuffer.surface, *image);
    result = 1;
  } else {
    delete image;
  }
  for (QVBaseWindow* window : g_skinWindows.windows)
    if (window) window->ThawWindow();
  return result;
}

void QVBaseWindow::RouteMouseWheel(wxMouseEvent&, int, int) {}
