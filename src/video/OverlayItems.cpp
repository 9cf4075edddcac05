/*
 * Turns an overlay item into packed picture buffers, through an installed renderer for text or by
 * decoding a file for images, and frees them again. LoadOverlayItem picks the way by type. For a
 * file the declared size is checked first, then each frame goes through AddFrame, which scales and
 * packs it and counts it against the byte budget. The first frame fixes the size and pixel format
 * for the rest. ReleaseOverlayItem can drop textures and pictures separately.
 */
#include "video/OverlayItems.h"

#include <wx/gifdecod.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "common/DebugLog.h"
#include "video/PictureDeclaration.h"
#include "video/QVTexture.h"

namespace {

// Atomic, so that one thread can install the renderer while another reads it.
std::atomic<OverlayTextRenderer> g_textRenderer{nullptr};

// The lookups keep repeated calls from adding a handler twice; wxImage owns the ones added.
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
      // Just the exact colour 255, 0, 255 counts, and it overrides the picture's own alpha.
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
  // 4000 x 1000 becomes 1024 x 256. The product is taken as long long so that it cannot overflow,
  // and max keeps a thin picture at 1 pixel: for 8000 x 2 the height would come out as 0.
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
  // Checked before the frame is stored, so the sum stays within the limit and the earlier frames
  // are kept.
  if (*total + frame.size() > kOverlayMaxPictureBytes) return false;
  *total += frame.size();
  item->pictures.push_back(std::move(frame));
  return true;
}

// The GIF's frames that fit the caps (declared.frames of them), decoded from
// the file's bytes up to the end of the last one: the toolkit decodes every
// frame it is given, so the rest is never handed to it.
void AddGifFrames(TQVOverlayItem* item, const TPictureDeclaration& declared, int force32Bit, int animation,
                  size_t* total) {
  // One byte more than is read, for the trailer that ends the shortened stream.
  std::vector<char> bytes(declared.keptBytes + 1);
  {
    wxFileInputStream in(wxString::FromUTF8(item->text));
    if (!in.IsOk() || !in.ReadAll(bytes.data(), declared.keptBytes)) return;
  }
  bytes.back() = 0x3B;  // the trailer
  wxMemoryInputStream in(bytes.data(), bytes.size());
  wxGIFDecoder decoder;
  if (decoder.LoadGIF(in) != wxGIF_OK) return;
  const int frames = std::min(static_cast<int>(decoder.GetFrameCount()), declared.frames);
  for (int i = 0; i < frames; ++i) {
    wxImage image;
    if (!decoder.ConvertToImage(i, &image) || !AddFrame(item, image, force32Bit, animation, total)) break;
  }
}

int LoadImagePictures(TQVOverlayItem* item, int force32Bit) {
  EnsureImageHandlers();
  wxLogNull quiet;  // a bad file is reported below, not in a message box
  const int animation = EndsWithGif(item->text) ? 1 : 0;
  // What the file declares decides before anything is decoded; a GIF is
  // known by its content, whatever its name.
  TPictureDeclaration declared;
  // A GIF under another name is read for one frame only, and later packed without the magenta key.
  const int known = ReadPictureDeclaration(item->text, animation ? kOverlayMaxFrames : 1, kOverlayMaxPictureBytes,
                                           &declared);
  // Widened to 64 bits before multiplying. At 4 bytes a pixel the limit is 33,554,432 pixels: 8192
  // x 4096 just passes, 8192 x 4097 is refused.
  if (known && static_cast<uint64_t>(declared.width) * declared.height * 4 > kOverlayMaxPictureBytes) {
    DebugLog("error: overlay picture refused: %s declares %d x %d pixels", item->text, declared.width,
             declared.height);
    return 0;
  }
  if (known && declared.format == kPictureGif && declared.frames < 1) {
    DebugLog("error: overlay picture refused: %s: its first frame alone is over the limit", item->text);
    return 0;
  }
  size_t total = 0;
  // The content picks the path: a file named ".gif" that is found to hold another format is taken
  // by neither branch and ends as unreadable.
  if (declared.format == kPictureGif) {
    if (known) AddGifFrames(item, declared, force32Bit, animation, &total);
  } else if (!animation) {
    wxImage image;
    if (image.LoadFile(wxString::FromUTF8(item->text), wxBITMAP_TYPE_ANY) && image.IsOk())
      AddFrame(item, image, force32Bit, 0, &total);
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
    // text[n] is the first byte left out. "aé" takes 3 bytes; in a field of 3, n starts at 2, on
    // the second byte of é, and steps back to 1, so just "a" is copied.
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
  // Loaded once, so that the null check and the call use the same pointer.
  OverlayTextRenderer renderer = g_textRenderer.load();
  if (!renderer) return 0;
  // Old pictures go first, since success is judged by whether any are there afterwards.
  item->pictures.clear();
  return renderer(item) && !item->pictures.empty() ? 1 : 0;
}

int LoadOverlayItem(TQVOverlayItem* item, int /*rowPitchFlag*/, int force32Bit) {
  if (!item) return 0;
  if (item->type == kOverlayText) return RenderOverlayText(item);
  if (item->type != kOverlayImage || item->text[0] == '\0') return 0;
  // AddFrame takes an empty list as the sign of a first frame, which sets the item's size.
  item->pictures.clear();
  return LoadImagePictures(item, force32Bit);
}

void ReleaseOverlayItem(TQVOverlayItem* item, int releaseTextures, int releaseAll) {
  if (!item) return;
  // With both flags set, the textures are deleted here and the block below finds null pointers;
  // with releaseAll alone, it hands them over.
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
