#pragma once
// The Direct3D form of QVTexture on the layer of platform/Direct3D9.h: a
// default-pool texture (power-of-two square storage when the device asks for
// it), a render-to-surface target, and one pixel program whose text is
// compiled at the next program draw; without one it draws through the
// built-in default program (texture colour, alpha × "mix"). Render thread
// only (see QVTexture.h). The texture registers with the device module so its
// default-pool storage is released before every reset and made again by the
// next upload.
#include "platform/Direct3D9.h"
#include "video/QVTexture.h"
#include "video/VideoD3D9Device.h"

// 1 when texture is of the Direct3D engine (its programs are HLSL).
int IsDirect3DTexture(const QVTexture* texture);

// The default program's text and entry point.
extern const char* const kDirect3DDefaultProgram;
extern const char* const kDirect3DDefaultEntry;

class QVTextureDirect3D : public QVTexture, public D3D9DefaultPoolHolder {
 public:
  QVTextureDirect3D(int dynamic, platform::d3d9::Device* device);
  ~QVTextureDirect3D() override;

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
  void ReleaseDefaultPool() override;
  // Draws nothing afterwards (a texture outliving its device).
  void ForgetDevice() override;

  platform::d3d9::Texture* GetTexture() const { return FTexture; }
  int UsesDefaultProgram() const { return FDefaultInUse; }
  float GetMix() const { return FMix; }

 private:
  int CreateStorage(int forRenderTarget);
  void CompilePendingProgram();
  // Sets the program and its constants for a draw.
  void BindProgram(float alpha);
  int DrawQuad(float left, float top, float right, float bottom, float u1, float v1, float alpha, bool program);
  // The texture coordinates (u0, v0, u1, v1) of a pixel rectangle.
  void PixelRectCoords(int srcX, int srcY, int width, int height, float out[4]) const;
  // Draws a rectangle given by its corners in viewport pixels (top left,
  // top right, bottom left, bottom right) with up to three coordinate sets
  // and the current pixel program.
  void DrawScreenRect(const float corners[4][2], const float coords[3][4], float alpha, int blend);
  // The masked draw's program for one or two masks, made at its first use.
  platform::d3d9::PixelShader* MaskProgram(int masks);

  int FNonPow2 = 1;
  int FMipmaps = 1;
  platform::d3d9::Device* FDevice;
  platform::d3d9::Texture* FTexture = nullptr;
  platform::d3d9::RenderToSurface* FRenderToSurface = nullptr;
  float FMix = 1.0f;
  float FDeltaTime = 0.0f;
  float FTotalTime = 0.0f;
  int FSourcePending = 0;
  char FProgramSource[kTextureProgramSourceMax + 1] = {};
  char FEntryName[kTextureEntryNameMax + 1] = {};
  platform::d3d9::PixelShader* FShader = nullptr;
  int FDefaultInUse = 0;
  platform::d3d9::PixelShader* FMaskShaders[2] = {};
};
