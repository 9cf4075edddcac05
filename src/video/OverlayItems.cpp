#include "video/OverlayItems.h"

#include <wx/gifdecod.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "common/DebugLog.h"
#include "video/QVTexture.h"

namespace {

std::atomic<OverlayTextRenderer> g_textRenderer{nullptr};

void EnsureImageHandlers() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
}

bool EndsWithGif(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* e = name + n - 4;
  return e[0] == '.' && (e[1] == 'g' || e[1] == 'G') && (e[2] == 'i' || e[2] == 'I') &&
         (e[3] == 'f' || e[3] == 'F');
}

// One frame as B, G, R(, A) rows; magenta becomes see-through when keyed.
std::vector<uint8_t> PackFrame(wxImage& image, int with32Bit, int keyMagenta) {
  const int w = image.GetWidth(), h = image.GetHeight();
  const int bytes = with32Bit ? 4 : 3;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * bytes);
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    const unsigned char r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    uint8_t* p = &out[i * bytes];
    p[0] = b;
    p[1] = g;
    p[2] = r;
    if (bytes == 4) {
      const bool magenta = keyMagenta && r == 255 && g == 0 && b == 255;
      p[3] = magenta ? 0 : (alpha ? alpha[i] : 255);
    }
  }
  return out;
}

void FitPictureSide(wxImage& image) {
  const int w = image.GetWidth(), h = image.GetHeight();
  const int side = std::max(w, h);
  if (side <= kOverlayMaxPictureSide) return;
  const int nw = std::max(1, static_cast<int>(static_cast<long long>(w) * kOverlayMaxPictureSide / side));
  const int nh = std::max(1, static_cast<int>(static_cast<long long>(h) * kOverlayMaxPictureSide / side));
  image.Rescale(nw, nh, wxIMAGE_QUALITY_HIGH);
}

// Appends one frame, scaled to fit and to the first frame's size; false when
// the item's byte budget is spent.
bool AddFrame(TQVOverlayItem* item, wxImage& image, int force32Bit, int gif, size_t* total) {
  // The GIF's own transparent colour comes as a mask.
  if (image.HasMask()) image.InitAlpha();
  FitPictureSide(image);
  if (item->pictures.empty()) {
    item->pictureWidth = image.GetWidth();
    item->pictureHeight = image.GetHeight();
    item->is32Bit = (gif || force32Bit || image.HasAlpha()) ? 1 : 0;
  } else if (image.GetWidth() != item->pictureWidth || image.GetHeight() != item->pictureHeight) {
    image.Rescale(item->pictureWidth, item->pictureHeight);
  }
  std::vector<uint8_t> frame = PackFrame(image, item->is32Bit, gif);
  if (*total + frame.size() > kOverlayMaxPictureBytes) return false;
  *total += frame.size();
  item->pictures.push_back(std::move(frame));
  return true;
}

int LoadImagePictures(TQVOverlayItem* item, int force32Bit) {
  EnsureImageHandlers();
  wxLogNull quiet;  // a bad file is reported below, not in a message box
  const wxString path = wxString::FromUTF8(item->text);
  size_t total = 0;
  if (EndsWithGif(item->text)) {
    // One decode for all frames; only the first kOverlayMaxFrames are kept.
    wxFileInputStream in(path);
    wxGIFDecoder decoder;
    if (in.IsOk() && decoder.LoadGIF(in) == wxGIF_OK) {
      const int frames = std::min(static_cast<int>(decoder.GetFrameCount()), kOverlayMaxFrames);
      for (int i = 0; i < frames; ++i) {
        wxImage image;
        if (!decoder.ConvertToImage(i, &image) || !AddFrame(item, image, force32Bit, 1, &total)) break;
      }
    }
  } else {
    wxImage image;
    if (image.LoadFile(path, wxBITMAP_TYPE_ANY) && image.IsOk()) AddFrame(item, image, force32Bit, 0, &total);
  }
  if (item->pictures.empty()) {
    DebugLog("error: overlay picture cannot be read: %s", item->text);
    return 0;
  }
  return 1;
}

}  // namespace

void CopyOverlayText(char* field, size_t fieldBytes, const char* text) {
  if (!field || fieldBytes == 0) return;
  size_t n = text ? std::strlen(text) : 0;
  if (n >= fieldBytes) {
    n = fieldBytes - 1;
    // Step back over continuation bytes so no character is split.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

void SetOverlayTextRenderer(OverlayTextRenderer renderer) { g_textRenderer.store(renderer); }

int RenderOverlayText(TQVOverlayItem* item) {
  if (!item || item->text[0] == '\0') return 0;
  OverlayTextRenderer renderer = g_textRenderer.load();
  if (!renderer) return 0;
  item->pictures.clear();
  return renderer(item) && !item->pictures.empty() ? 1 : 0;
}

int LoadOverlayItem(TQVOverlayItem* item, int /*rowPitchFlag*/, int force32Bit) {
  if (!item) return 0;
  if (item->type == kOverlayText) return RenderOverlayText(item);
  if (item->type != kOverlayImage || item->text[0] == '\0') return 0;
  item->pictures.clear();
  return LoadImagePictures(item, force32Bit);
}

void ReleaseOverlayItem(TQVOverlayItem* item, int releaseTextures, int releaseAll) {
  if (!item) return;
  if (releaseTextures) {
    for (QVTexture*& texture : item->frameTextures) {
      delete texture;
      texture = nullptr;
    }
    item->frameCount = 0;
  }
  if (releaseAll) {
    for (QVTexture*& texture : item->frameTextures) {
      if (texture) HandOverForDeletion(texture);
      texture = nullptr;
    }
    item->frameCount = 0;
    item->pictures.clear();
    item->pictures.shrink_to_fit();
  }
}
