#pragma once
// The OpenGL form of QVTexture: a texture object, a pixel-unpack buffer for
// uploads and a framebuffer object for drawing into it (when the extension
// loader found both), and one GLSL fragment program compiled at the next
// draw. Render thread only, with its context current (see QVTexture.h).
#include "video/QVTexture.h"

class QVTextureOpenGL : public QVTexture {
 public:
  explicit QVTextureOpenGL(int dynamic);
  ~QVTextureOpenGL() override;

  int initDrawToTexture(int width, int height, int formatCode) override;
  int initWithOrRefreshData(const void* pixels, int width, int height, int formatCode,
                            int forRenderTarget) override;
  int draw(float x, float y, float scaleX, float scaleY, float rotation, float alpha, int flip) override;
  int draw(int mode, int deck, float alpha, int flip) override;
  void draw(int srcX, int srcY, int width, int height, float x, float y, int blend, float scaleX, float scaleY,
            float rotation, float alpha) override;
  void draw(int srcX, int srcY, int width, int height, float x, float y, float destWidth, float destHeight,
            int blend) override;
  void draw(int srcX, int srcY, int width, int height, float x, float y, QVTexture* mask, float maskX, float maskY,
            QVTexture* mask2, float mask2X, float mask2Y, float scaleX, float scaleY, float rotation) override;
  int drawToTexture(int begin) override;
  int SetProgramSource(const char* source, const char* entryName) override;
  void SetMix(float mix) override { FMix = mix; }
  void SetEffectTimes(float deltaTime, float totalTime) override {
    FDeltaTime = deltaTime;
    FTotalTime = totalTime;
  }

  // The texture object's name (0 before the first upload) and the linked
  // program (0 without one), for read-back.
  unsigned GetTextureName() const { return FTexture; }
  unsigned GetProgram() const { return FProgram; }
  unsigned GetFramebuffer() const { return FFramebuffer; }
  // How often storage was made: an upload of the same size reuses it.
  int GetStorageCreations() const { return FStorageCreations; }

 private:
  int CreateStorage();
  void ReleaseStorage();
  void CompilePendingProgram();
  void BindProgram();
  // Binds the texture to unit 0 for a draw; the picture's share of the
  // storage in u1 and v1.
  void BindForDraw(float* u1, float* v1);
  void DrawQuad(float left, float top, float right, float bottom, float u1, float v1, int flip);
  // The texture coordinates of a pixel rectangle of the picture.
  void PixelRectCoords(int srcX, int srcY, int width, int height, float* u0, float* v0, float* u1, float* v1) const;
  // Binds the texture for a pixel-rectangle draw with or without blending.
  void BindPixelRect(int srcX, int srcY, int width, int height, int blend, float* u0, float* v0, float* u1,
                     float* v1);
  // The masked draw's program, made at its first use.
  unsigned MaskProgram();

  int FBufferObjects;
  unsigned FPixelBuffer = 0;
  unsigned FTexture = 0;
  int FSavedFramebuffer = 0;
  unsigned FFramebuffer = 0;
  float FMix = 1.0f;
  float FDeltaTime = 0.0f;
  float FTotalTime = 0.0f;
  int FSourcePending = 0;
  char FProgramSource[kTextureProgramSourceMax + 1] = {};
  unsigned FProgram = 0;
  int FMixLocation = -1;
  int FDeltaTimeLocation = -1;
  int FTotalTimeLocation = -1;
  int FTextureLocation = -1;
  int FStorageCreations = 0;
  unsigned FMaskProgram = 0;
};
