#pragma once
// The one drawing interface of the video output: a texture holds one picture,
// can be a render target, can carry one pixel program with the uniforms
// "mix", "deltaTime" and "totalTime", and draws itself in several ways. The
// engines implement it (QVTextureOpenGL; a Direct3D form comes later), so the
// rest of the video output is written against this class only.
//
// Threads: textures are created, drawn and deleted on the render thread only
// (the thread that owns the graphics context). SetProgramSource, SetMix and
// SetEffectTimes only store values; other threads hand such changes to the
// render thread instead of calling them. A texture another thread still holds
// is handed over with HandOverForDeletion, never deleted there.

// Format codes of a picture: 1 = 32-bit (blue, green, red, alpha), 2 = 24-bit
// (blue, green, red), 3 and 4 = 16-bit.
constexpr int kTextureFormat32 = 1;
constexpr int kTextureFormat24 = 2;
// Longest program source and entry-point name a texture keeps.
constexpr int kTextureProgramSourceMax = 1023;
constexpr int kTextureEntryNameMax = 127;

// Bits per pixel of a format code (0 for an unknown code) and the bytes.
int TextureFormatBits(int formatCode);
int TextureFormatBytes(int formatCode);
// The smallest power of two not below n (1 for n below 1).
int NextPowerOfTwo(int n);

class QVTexture {
 public:
  explicit QVTexture(int dynamic) : FDynamic(dynamic) {}
  virtual ~QVTexture() = default;
  QVTexture(const QVTexture&) = delete;
  QVTexture& operator=(const QVTexture&) = delete;

  // A render target of this size and format; 1 at once when it exists.
  virtual int initDrawToTexture(int width, int height, int formatCode) = 0;
  // Uploads pixels (rows top to bottom, no padding) into storage that is
  // kept while size and format stay; null pixels make the storage only.
  virtual int initWithOrRefreshData(const void* pixels, int width, int height, int formatCode,
                                    int forRenderTarget) = 0;
  virtual void SetNearestFilter(int flag) { FNearestFilter = flag; }
  // Placed quad: the full-view quad scaled, rotated (degrees) and moved.
  virtual int draw(float x, float y, float scaleX, float scaleY, float rotation, float alpha, int flip) = 0;
  // Full-view quad: mode 0 the picture through the program, mode 1 the
  // deck's thumbnail (deck 0 left, 1 right); other modes draw nothing.
  virtual int draw(int mode, int deck, float alpha, int flip) = 0;
  // Pixel rectangle of the texture drawn at (x, y), rotated about its centre
  // and scaled, blended with alpha when blend is set.
  virtual void draw(int srcX, int srcY, int width, int height, float x, float y, int blend, float scaleX,
                    float scaleY, float rotation, float alpha);
  // Pixel rectangle stretched to the destination size (negative: the source
  // size).
  virtual void draw(int srcX, int srcY, int width, int height, float x, float y, float destWidth,
                    float destHeight, int blend);
  // Pixel rectangle through one or two masks.
  virtual void draw(int srcX, int srcY, int width, int height, float x, float y, QVTexture* mask, float maskX,
                    float maskY, QVTexture* mask2, float mask2X, float mask2Y, float scaleX, float scaleY,
                    float rotation);
  // Begin (1) or end (0) drawing into this texture's render target.
  virtual int drawToTexture(int begin) = 0;
  // Stores the program source (compiled by the next program draw); 0 and no
  // change when the source or the entry name is too long.
  virtual int SetProgramSource(const char* source, const char* entryName) = 0;
  virtual void SetMix(float mix) = 0;
  virtual void SetEffectTimes(float deltaTime, float totalTime) = 0;

  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  int GetTextureWidth() const { return FTextureWidth; }
  int GetTextureHeight() const { return FTextureHeight; }
  int GetFormatCode() const { return FFormatCode; }
  int IsDynamic() const { return FDynamic; }

 protected:
  int FDynamic;
  int FNearestFilter = 0;
  int FWidth = -1;
  int FHeight = -1;
  int FTextureWidth = -1;
  int FTextureHeight = -1;
  int FFormatCode = kTextureFormat32;
};

// Engine of the textures CreateTexture makes: 1 OpenGL, 2 Direct3D (with its
// device). Module state of the render thread.
constexpr int kTextureEngineOpenGL = 1;
constexpr int kTextureEngineDirect3D = 2;
void SetTextureRenderingEngine(int engine, void* device);
// A new texture of the current engine; null (and a log line) without one.
QVTexture* CreateTexture(int dynamic);

// Deletion from a thread that does not own the graphics context: the texture
// is queued and deleted by the render thread's next DeleteHandedOverTextures
// (on its own thread, with its context current). Safe on every thread.
void HandOverForDeletion(QVTexture* texture);
// Render thread: deletes every texture handed over so far; returns how many.
int DeleteHandedOverTextures();
