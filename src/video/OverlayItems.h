#pragma once
// One overlay item of the video output (a text, a still or animated picture,
// or a clip) and the preparation and release of its pictures.
//
// Threads: the producer (the GUI thread) fills an item and prepares its
// pictures with LoadOverlayItem before handing it to the render thread
// (VideoTextItems.h); from then on only the render thread touches it. The
// frame textures are created and deleted on the render thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

class QVTexture;

// Pictures per item and the bytes all pictures of one item may take: an
// animation longer or larger than this keeps its first frames only, and only
// those are decoded; a picture whose file declares more pixels than the
// bytes allow (at 4 bytes a pixel) is refused before anything is decoded.
constexpr int kOverlayMaxFrames = 300;
constexpr size_t kOverlayMaxPictureBytes = size_t{128} << 20;
// The longest side of a picture; larger images are scaled down to it.
constexpr int kOverlayMaxPictureSide = 1024;
constexpr int kOverlayTextBytes = 1024;
constexpr int kOverlayFontNameBytes = 128;

enum { kOverlayText = 0, kOverlayImage = 1, kOverlayClip = 2 };
// The always-on-top layers of an item.
enum { kOverlayLayerNone = 0, kOverlayLayerMusic = 1, kOverlayLayerOverlays = 2, kOverlayLayerAll = 4 };
// The six animated values, index into the current/start/final arrays.
enum { kOverlayLeft = 0, kOverlayTop, kOverlayWidth, kOverlayHeight, kOverlayOpacity, kOverlayRotation };

struct TQVOverlayItem {
  int id = -1;
  int type = -1;
  float showAt = 0.0f;
  float duration = 0.0f;  // milliseconds; animation only above 0
  int layer = 0;          // 1 = the music layer, not drawn by the text-item pass
  // left, top, width, height, opacity, rotation: current values; left and
  // top are fractions of the output (a larger top is higher up), width and
  // height fractions of the view.
  double value[6] = {0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  int animate[6] = {0, 0, 0, 0, 0, 0};
  float start[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  float final_[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  int keepAspectRatio = 0;
  int useHeightAsReference = 0;
  int frameIndex = 0;
  int frameCount = 0;  // frame textures made (render thread)
  QVTexture* frameTextures[kOverlayMaxFrames] = {};
  int pictureWidth = 0;
  int pictureHeight = 0;
  // Rows top to bottom, no padding: B, G, R, A when is32Bit, else B, G, R.
  std::vector<std::vector<uint8_t>> pictures;
  int is32Bit = 0;
  char text[kOverlayTextBytes] = {};  // UTF-8 text, or the file of an image or clip
  char fontName[kOverlayFontNameBytes] = {};
  int fontStyle = -1;  // -1 regular, 0 bold, 1 italic, 2 bold italic
  float red = 1.0f, green = 1.0f, blue = 1.0f;
  int fontSize = 0;  // pixels
};

// Copies text into a fixed field, cut at the last whole UTF-8 character
// that fits, always terminated.
void CopyOverlayText(char* field, size_t fieldBytes, const char* text);

// Text items: the producer's text renderer (it owns a drawing canvas, which
// lives above this library). It fills pictures with one 32-bit picture and
// returns 1, or 0 when nothing could be drawn.
using OverlayTextRenderer = int (*)(TQVOverlayItem* item);
void SetOverlayTextRenderer(OverlayTextRenderer renderer);

// Prepares the pictures: text items through the installed renderer (an
// empty text gives none), image items from their file (a file named ".gif"
// gives one picture per frame with magenta and its transparent colour
// see-through; a picture without alpha is kept as 24-bit). The file's
// declared size and frames are weighed first (PictureDeclaration.h). rowPitchFlag is unused here
// (rows are never padded); force32Bit keeps 4 bytes per pixel. Returns 1
// when the item has at least one picture.
int LoadOverlayItem(TQVOverlayItem* item, int rowPitchFlag, int force32Bit);
int RenderOverlayText(TQVOverlayItem* item);

// releaseTextures (render thread): deletes every frame texture, frameCount 0.
// releaseAll: frees every picture buffer. Textures left on an item that is
// freed elsewhere are handed over for deletion instead.
void ReleaseOverlayItem(TQVOverlayItem* item, int releaseTextures, int releaseAll);
