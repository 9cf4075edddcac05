/*
 * Keeps a picture in a Direct3D 9 texture and draws it either as a quad in view space or as a
 * rectangle in viewport pixels. An upload or initDrawToTexture makes the storage, which may be
 * larger than the picture, so the draws scale their texture coordinates by the storage size. The
 * view-space draws end in DrawQuad, the pixel-rectangle draws in DrawScreenRect, and both unbind
 * program and textures when done. Program text is only stored when set and is compiled by the next
 * draw that uses it. Losing the default pool drops texture and target but keeps the programs.
 */
#include "video/QVTextureDirect3D.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/DebugLog.h"
#include "video/VideoProgramsDirect3D.h"

namespace d3d = platform::d3d9;

// BindProgram passes this text through SetProgramSource, so it has to stay within
// kTextureProgramSourceMax, and the constant has to keep the name "mix" that BindProgram sets.
const char* const kDirect3DDefaultProgram =
    "sampler2D s0 : register(s0);\n"
    "float mix;\n"
    "float4 defaultmain(float2 uv : TEXCOORD0) : COLOR {\n"
    "  float4 c = tex2D(s0, uv);\n"
    "  c.a = c.a * mix;\n"
    "  return c;\n"
    "}\n";
const char* const kDirect3DDefaultEntry = "defaultmain";

namespace {

// The GLSL twin of the default program.
const char* const kDefaultProgramGLSL =
    "uniform sampler2D s0;\n"
    "uniform float mix;\n"
    "void main() {\n"
    "  vec4 c = texture2D(s0, gl_TexCoord[0].xy);\n"
    "  gl_FragColor = vec4(c.rgb, c.a * mix);\n"
    "}\n";

// The masked draw: the picture's alpha times the smaller of each mask's
// alpha and its mean colour, each mask at its own coordinates.
const char* const kMaskPrograms[2] = {
    "sampler2D s0 : register(s0);\n"
    "sampler2D s1 : register(s1);\n"
    "float maskOf(float4 m) { return min(m.a, (m.r + m.g + m.b) / 3.0); }\n"
    "float4 defaultmain(float2 uv : TEXCOORD0, float2 uvMask : TEXCOORD1) : COLOR {\n"
    "  float4 c = tex2D(s0, uv);\n"
    "  c.a = c.a * maskOf(tex2D(s1, uvMask));\n"
    "  return c;\n"
    "}\n",
    "sampler2D s0 : register(s0);\n"
    "sampler2D s1 : register(s1);\n"
    "sampler2D s2 : register(s2);\n"
    "float maskOf(float4 m) { return min(m.a, (m.r + m.g + m.b) / 3.0); }\n"
    "float4 defaultmain(float2 uv : TEXCOORD0, float2 uvMask : TEXCOORD1, float2 uvMask2 : TEXCOORD2) : COLOR {\n"
    "  float4 c = tex2D(s0, uv);\n"
    "  c.a = c.a * min(maskOf(tex2D(s1, uvMask)), maskOf(tex2D(s2, uvMask2)));\n"
    "  return c;\n"
    "}\n"};
// Same order as kMaskPrograms, because the two arrays are paired by index: entry 0 takes one mask,
// entry 1 takes two.
const char* const kMaskProgramsGLSL[2] = {
    "uniform sampler2D s0;\n"
    "uniform sampler2D s1;\n"
    "float maskOf(vec4 m) { return min(m.a, (m.r + m.g + m.b) / 3.0); }\n"
    "void main() {\n"
    "  vec4 c = texture2D(s0, gl_TexCoord[0].st);\n"
    "  gl_FragColor = vec4(c.rgb, c.a * maskOf(texture2D(s1, gl_TexCoord[1].st)));\n"
    "}\n",
    "uniform sampler2D s0;\n"
    "uniform sampler2D s1;\n"
    "uniform sampler2D s2;\n"
    "float maskOf(vec4 m) { return min(m.a, (m.r + m.g + m.b) / 3.0); }\n"
    "void main() {\n"
    "  vec4 c = texture2D(s0, gl_TexCoord[0].st);\n"
    "  float m = min(maskOf(texture2D(s1, gl_TexCoord[1].st)), maskOf(texture2D(s2, gl_TexCoord[2].st)));\n"
    "  gl_FragColor = vec4(c.rgb, c.a * m);\n"
    "}\n"};

// The static initialiser runs once per process, so every path that compiles a program can call
// this first at no real cost.
void RegisterDefaultTwin() {
  static const bool registered = [] {
    d3d::RegisterShaderTwin(kDirect3DDefaultProgram, kDirect3DDefaultEntry, kDefaultProgramGLSL);
    for (int i = 0; i < 2; ++i) d3d::RegisterShaderTwin(kMaskPrograms[i], kDirect3DDefaultEntry, kMaskProgramsGLSL[i]);
    return true;
  }();
  (void)registered;
}

// White with the alpha in the top byte, so the vertex colour changes opacity but not hue. Alpha is
// clamped first because the shift would otherwise lose or wrap bits; 0.5 gives 127 and so
// 0x7FFFFFFF.
uint32_t VertexColour(float alpha) {
  const float clamped = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
  return (static_cast<uint32_t>(clamped * 255.0f) << 24) | 0x00FFFFFFu;
}

}  // namespace

int IsDirect3DTexture(const QVTexture* texture) { return dynamic_cast<const QVTextureDirect3D*>(texture) != nullptr; }

// Callers that know only the engine get the one shared device.
QVTextureDirect3D::QVTextureDirect3D(int dynamic, d3d::Device* device)
    : QVTexture(dynamic), FDevice(device ? device : D3D9GetDevice()) {
  if (FDevice) {
    const d3d::Caps& caps = FDevice->GetCaps();
    // Storage may follow the picture's exact size only when the device does not insist on squares
    // and allows other sizes at least conditionally; otherwise CreateStorage rounds up.
    FNonPow2 = !caps.squareOnly && (caps.nonPow2Conditional || !caps.pow2Required);
    FMipmaps = caps.mipmaps;
  }
  D3D9RegisterHolder(this);
}

QVTextureDirect3D::~QVTextureDirect3D() {
  D3D9UnregisterHolder(this);
  // The device must not keep a pointer to a deleted program. The mask programs need no such test,
  // since DrawScreenRect unbinds the program at the end of each draw.
  if (FDevice && FShader && FDevice->GetPixelShader() == FShader) FDevice->SetPixelShader(nullptr);
  ReleaseDefaultPool();
  delete FShader;
  for (d3d::PixelShader* shader : FMaskShaders) delete shader;
}

// The device pointer is cleared last because unbinding the program still needs it. Afterwards the
// draws and CreateStorage stop at their null checks.
void QVTextureDirect3D::ForgetDevice() {
  ReleaseDefaultPool();
  if (FDevice && FDevice->GetPixelShader() == FShader) FDevice->SetPixelShader(nullptr);
  delete FShader;
  FShader = nullptr;
  for (d3d::PixelShader*& shader : FMaskShaders) {
    delete shader;
    shader = nullptr;
  }
  FDevice = nullptr;
}

// Size and format stay as they were; the null FTexture is what makes the next
// initWithOrRefreshData create storage again, and until then the draws return early. The program
// object survives and is only unbound.
void QVTextureDirect3D::ReleaseDefaultPool() {
  if (FDevice && FDevice->GetPixelShader() == FShader) FDevice->SetPixelShader(nullptr);
  delete FRenderToSurface;
  FRenderToSurface = nullptr;
  delete FTexture;
  FTexture = nullptr;
}

int QVTextureDirect3D::CreateStorage(int forRenderTarget) {
  delete FTexture;
  FTexture = nullptr;
  if (!FDevice) return 0;
  // Only format code 2 gets 24-bit storage; the other codes are all kept as 32-bit with alpha.
  const d3d::Format format = FFormatCode == kTextureFormat24 ? d3d::Format::R8G8B8 : d3d::Format::A8R8G8B8;
  if (FNonPow2) {
    FTextureWidth = FWidth;
    FTextureHeight = FHeight;
  } else {
    // The longer side decides both sides: a 640 x 360 picture gets 1024 x 1024 storage, with the
    // picture in the top left corner.
    FTextureWidth = FTextureHeight = NextPowerOfTwo(FWidth > FHeight ? FWidth : FHeight);
  }
  // Being a render target takes precedence over the dynamic flag.
  const d3d::Usage usage =
      forRenderTarget ? d3d::Usage::RenderTarget : (FDynamic ? d3d::Usage::Dynamic : d3d::Usage::None);
  const d3d::HRESULT result = FDevice->CreateTexture(FTextureWidth, FTextureHeight, usage, format, &FTexture);
  if (result != d3d::D3D_OK) {
    const char* name = d3d::ResultName(result);
    // The layer cannot tell the free video memory; 0 MB is logged.
    DebugLog("error: initWithOrRefreshData: can not D3DXCreateTexture (initForRenderToTexture=%d, "
             "availableTextureMemory=%dMB)%s%s",
             forRenderTarget, 0, *name ? " " : "", name);
    return 0;
  }
  return 1;
}

int QVTextureDirect3D::initWithOrRefreshData(const void* pixels, int width, int height, int formatCode,
                                             int forRenderTarget) {
  if (width < 1 || height < 1) return 0;
  // The test does not look at forRenderTarget, so storage of the same size and format keeps the
  // usage it was made with. That is why initDrawToTexture invalidates FWidth before it calls here.
  if (width != FWidth || height != FHeight || formatCode != FFormatCode || !FTexture) {
    FWidth = width;
    FHeight = height;
    FFormatCode = formatCode;
    if (!CreateStorage(forRenderTarget)) return 0;
  }
  if (!FTexture) return 0;
  if (!pixels) return 1;
  // Rows are unpadded, so the pitch is pixel size times width: 640 pixels take 1920 bytes in
  // format 2 and 2560 in format 1.
  const int bytes = TextureFormatBytes(formatCode) == 3 ? 3 : 4;
  if (FTexture->LoadLevel0(pixels, width, height, bytes * width) != d3d::D3D_OK) {
    DebugLog("error: initWithOrRefreshData: can not load data into the texture surface");
    return 0;
  }
  return 1;
}

int QVTextureDirect3D::initDrawToTexture(int width, int height, int formatCode) {
  if (FRenderToSurface && FTexture && width == FWidth && height == FHeight && formatCode == FFormatCode) return 1;
  delete FRenderToSurface;
  FRenderToSurface = nullptr;
  FWidth = -1;  // storage is made again for the target
  if (!initWithOrRefreshData(nullptr, width, height, formatCode, 1)) {
    DebugLog("error: initDrawToTexture: initWithOrRefreshData(NULL,...) failed");
    return 0;
  }
  // The target is made for the storage size, which CreateStorage has just set, and not for the
  // picture size.
  if (!FDevice || FDevice->CreateRenderToSurface(FTextureWidth, FTextureHeight, &FRenderToSurface) != d3d::D3D_OK) {
    DebugLog("error: initDrawToTexture: D3DXCreateRenderToSurface failed");
    return 0;
  }
  return 1;
}

int QVTextureDirect3D::drawToTexture(int begin) {
  if (!FRenderToSurface || !FTexture) return 0;
  if (begin) {
    // Drawing is given the picture's area instead of the whole storage, which is the same part the
    // draws later read back through u1 and v1.
    if (FRenderToSurface->BeginScene(FTexture, 0, 0, FWidth, FHeight) != d3d::D3D_OK) {
      DebugLog("error: drawToTexture: begin: can not BeginScene");
      return 0;
    }
    return 1;
  }
  if (FRenderToSurface->EndScene() != d3d::D3D_OK) {
    DebugLog("error: drawToTexture: end: can not EndScene");
    return 0;
  }
  return 1;
}

int QVTextureDirect3D::SetProgramSource(const char* source, const char* entryName) {
  // The limits leave out the terminator; the buffers are one char longer, so a source of exactly
  // 1023 characters still fits. Both lengths are checked before anything is copied, so a refusal
  // leaves the old program in place.
  if (!source || !entryName || std::strlen(source) > kTextureProgramSourceMax ||
      std::strlen(entryName) > kTextureEntryNameMax)
    return 0;
  std::strcpy(FProgramSource, source);
  std::strcpy(FEntryName, entryName);
  FSourcePending = 1;
  // From here on the mix belongs to the caller again; while the default program is in use,
  // BindProgram overwrites it with the draw's alpha.
  FDefaultInUse = 0;
  return 1;
}

void QVTextureDirect3D::CompilePendingProgram() {
  if (!FSourcePending) return;
  // Cleared before compiling, so a text that fails is tried once and not again on every draw;
  // BindProgram then falls back to the default program.
  FSourcePending = 0;
  RegisterDefaultTwin();
  RegisterVideoProgramTwins();
  if (!FDevice) return;
  // Unbound first, because the program about to be deleted may still be set on the device.
  FDevice->SetPixelShader(nullptr);
  delete FShader;
  FShader = nullptr;
  std::string errors;
  if (d3d::CompilePixelShader(FProgramSource, FEntryName, "ps_2_0", &FShader, &errors) != d3d::D3D_OK)
    FShader = nullptr;
}

void QVTextureDirect3D::BindProgram(float alpha) {
  CompilePendingProgram();
  if (!FShader) {
    // Neither a program nor a pending text: the built-in default program.
    RegisterDefaultTwin();
    SetProgramSource(kDirect3DDefaultProgram, kDirect3DDefaultEntry);
    CompilePendingProgram();
    // Has to follow SetProgramSource, which clears this flag.
    FDefaultInUse = FShader != nullptr;
  }
  if (!FShader) return;
  // The default program takes its opacity from "mix" alone, so the draw's alpha is passed that
  // way. A caller's own program keeps the value from SetMix and does not get alpha through it.
  if (FDefaultInUse) FMix = alpha;
  FShader->SetFloat("mix", FMix);
  FShader->SetFloat("deltaTime", FDeltaTime);
  FShader->SetFloat("totalTime", FTotalTime);
  FDevice->SetPixelShader(FShader);
}

int QVTextureDirect3D::DrawQuad(float left, float top, float right, float bottom, float u1, float v1, float alpha,
                                bool program) {
  const uint32_t colour = VertexColour(alpha);
  // Strip order: top left, top right, bottom left, bottom right. The coordinates end at u1 and v1,
  // so the unused part of larger storage is not shown.
  const d3d::Vertex quad[4] = {{left, top, 0.0f, colour, 0.0f, 0.0f},
                               {right, top, 0.0f, colour, u1, 0.0f},
                               {left, bottom, 0.0f, colour, 0.0f, v1},
                               {right, bottom, 0.0f, colour, u1, v1}};
  if (program) BindProgram(alpha);
  else FDevice->SetPixelShader(nullptr);
  FDevice->SetTexture(0, FTexture);
  FDevice->SetAlphaBlend(true);
  FDevice->SetNearestMagnification(FNearestFilter != 0);
  if (FDevice->DrawQuad(quad) != d3d::D3D_OK) DebugLog("error: DrawPrimitive failed");
  // Filter, program and stage 0 are reset so that later draws start from a known state and the
  // device holds no pointer to this texture, which may be deleted or replaced next.
  FDevice->SetNearestMagnification(false);
  FDevice->SetPixelShader(nullptr);
  FDevice->SetTexture(0, nullptr);
  return 1;
}

int QVTextureDirect3D::draw(int mode, int deck, float alpha, int) {
  if (!FDevice) {
    DebugLog("error: draw: device is null");
    return 0;
  }
  if (!FTexture || FWidth < 1 || FHeight < 1) return 0;
  // The share of the storage that the picture fills: 640 x 360 in 1024 x 1024 gives 0.625 and
  // about 0.352.
  const float u1 = static_cast<float>(FWidth) / FTextureWidth;
  const float v1 = static_cast<float>(FHeight) / FTextureHeight;
  if (mode == 0) return DrawQuad(-2.0f, 1.5f, 2.0f, -1.5f, u1, v1, alpha, true);
  if (mode == 1) {
    // Fractions of the view's width, which runs from -2 to 2. Deck 0 covers -1.84 to -0.34 and
    // deck 1 the mirrored 0.34 to 1.84; at 1.5 by 1.125 each thumbnail has the 4:3 shape of the
    // full quad.
    const float from = deck == 0 ? 0.04f : 0.585f, to = deck == 0 ? 0.415f : 0.96f;
    return DrawQuad(4.0f * from - 2.0f, -0.255f, 4.0f * to - 2.0f, -1.38f, u1, v1, alpha, false);
  }
  return 1;
}

int QVTextureDirect3D::draw(float x, float y, float scaleX, float scaleY, float rotation, float alpha, int flip) {
  if (!FDevice) {
    DebugLog("error: draw: device is null");
    return 0;
  }
  // The order is scale, rotate, move, so the quad turns about its own centre and the offset is not
  // scaled. With scale 0.5 and x = 1 the right edge lands at 2 * 0.5 + 1 = 2.
  const d3d::Matrix world =
      d3d::MatrixMultiply(d3d::MatrixMultiply(d3d::MatrixScaling(scaleX, scaleY, 1.0f),
                                              d3d::MatrixRotationZ(rotation * 0.017453292f)),
                          d3d::MatrixTranslation(x, y, 0.0f));
  FDevice->SetTransform(d3d::TransformKind::World, world);
  const int result = draw(0, 0, alpha, flip);
  // The mode draws called directly set no world matrix and rely on finding the identity here.
  FDevice->SetTransform(d3d::TransformKind::World, d3d::MatrixIdentity());
  return result;
}

// Divides by the storage size, so storage must exist. The masked draw calls this on each mask as
// well, because their storage sizes can differ. In storage 1024 wide, 100 pixels from 50 run from
// about 0.049 to 0.146.
void QVTextureDirect3D::PixelRectCoords(int srcX, int srcY, int width, int height, float out[4]) const {
  out[0] = static_cast<float>(srcX) / static_cast<float>(FTextureWidth);
  out[1] = static_cast<float>(srcY) / static_cast<float>(FTextureHeight);
  out[2] = static_cast<float>(srcX + width) / static_cast<float>(FTextureWidth);
  out[3] = static_cast<float>(srcY + height) / static_cast<float>(FTextureHeight);
}

// The caller binds the pixel program, or none, and any masks on stages 1 and 2 before this call;
// stage 0 and the blend state are set here.
void QVTextureDirect3D::DrawScreenRect(const float corners[4][2], const float coords[3][4], float alpha,
                                       int blend) {
  // Corners in strip order; u from the left or right edge, v from the top or
  // bottom one.
  const int us[4] = {0, 2, 0, 2}, vs[4] = {1, 1, 3, 3};
  d3d::ScreenVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    // Pixel positions minus 0.5: texels land on pixels one to one.
    quad[i] = d3d::ScreenVertex{corners[i][0] - 0.5f, corners[i][1] - 0.5f, 0.0f, 1.0f, VertexColour(alpha), {}};
    // All three sets are filled for every draw; callers leave the ones they do not use at zero.
    for (int set = 0; set < 3; ++set) {
      quad[i].tex[set][0] = coords[set][us[i]];
      quad[i].tex[set][1] = coords[set][vs[i]];
    }
  }
  FDevice->SetTexture(0, FTexture);
  FDevice->SetAlphaBlend(blend != 0);
  FDevice->SetAlphaModulate(true);
  FDevice->SetNearestMagnification(FNearestFilter != 0);
  if (FDevice->DrawScreenQuad(quad) != d3d::D3D_OK) DebugLog("error: DrawPrimitive failed");
  FDevice->SetNearestMagnification(false);
  FDevice->SetAlphaModulate(false);
  FDevice->SetAlphaBlend(true);
  FDevice->SetPixelShader(nullptr);
  // All three stages are cleared, since a mask bound by the masked draw may be deleted before the
  // next draw.
  for (int stage = 0; stage < 3; ++stage) FDevice->SetTexture(stage, nullptr);
}

namespace {

// The corners of a width × height rectangle at (x, y), scaled and rotated
// (degrees) about its centre, in strip order.
void TransformedCorners(float x, float y, int width, int height, float scaleX, float scaleY, float rotation,
                        float corners[4][2]) {
  const float halfW = width / 2.0f, halfH = height / 2.0f;
  const float radians = rotation * 0.017453292f, c = std::cos(radians), s = std::sin(radians);
  const float offsets[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {-halfW, halfH}, {halfW, halfH}};
  for (int i = 0; i < 4; ++i) {
    // Scaling comes before rotation, so the sides stay at right angles. A 100 x 50 rectangle at
    // (10, 20) with scale 2 and no rotation keeps its centre (60, 45) and spans (-40, -5) to (160,
    // 95). As y grows downwards, positive angles turn clockwise.
    const float ox = offsets[i][0] * scaleX, oy = offsets[i][1] * scaleY;
    corners[i][0] = x + halfW + ox * c - oy * s;
    corners[i][1] = y + halfH + ox * s + oy * c;
  }
}

}  // namespace

void QVTextureDirect3D::draw(int srcX, int srcY, int width, int height, float x, float y, int blend, float scaleX,
                             float scaleY, float rotation, float alpha) {
  if (!FDevice || !FTexture || width < 1 || height < 1) return;
  float coords[3][4] = {};
  PixelRectCoords(srcX, srcY, width, height, coords[0]);
  float corners[4][2];
  TransformedCorners(x, y, width, height, scaleX, scaleY, rotation, corners);
  FDevice->SetPixelShader(nullptr);
  // Without blending the given alpha is ignored and the vertices are opaque.
  DrawScreenRect(corners, coords, blend ? alpha : 1.0f, blend);
}

void QVTextureDirect3D::draw(int srcX, int srcY, int width, int height, float x, float y, float destWidth,
                             float destHeight, int blend) {
  if (!FDevice || !FTexture || width < 1 || height < 1) return;
  // Only negative sizes select the source size; zero is kept and gives an empty rectangle.
  if (destWidth < 0.0f) destWidth = static_cast<float>(width);
  if (destHeight < 0.0f) destHeight = static_cast<float>(height);
  float coords[3][4] = {};
  PixelRectCoords(srcX, srcY, width, height, coords[0]);
  const float corners[4][2] = {{x, y}, {x + destWidth, y}, {x, y + destHeight}, {x + destWidth, y + destHeight}};
  FDevice->SetPixelShader(nullptr);
  DrawScreenRect(corners, coords, 1.0f, blend);
}

d3d::PixelShader* QVTextureDirect3D::MaskProgram(int masks) {
  // masks must be 1 or 2, as it indexes both arrays. The reference stores the new program straight
  // into its slot, and a failed compile leaves null there, so the next masked draw tries again.
  d3d::PixelShader*& shader = FMaskShaders[masks - 1];
  if (!shader && FDevice) {
    RegisterDefaultTwin();
    std::string errors;
    if (d3d::CompilePixelShader(kMaskPrograms[masks - 1], kDirect3DDefaultEntry, "ps_2_0", &shader, &errors) !=
        d3d::D3D_OK)
      shader = nullptr;
  }
  return shader;
}

void QVTextureDirect3D::draw(int srcX, int srcY, int width, int height, float x, float y, QVTexture* mask,
                             float maskX, float maskY, QVTexture* mask2, float mask2X, float mask2Y, float scaleX,
                             float scaleY, float rotation) {
  // The cast gives null for a texture of another engine. Without a usable first mask nothing is
  // drawn, while a second one that fails the cast counts as absent and the one-mask program is
  // used.
  auto* first = dynamic_cast<QVTextureDirect3D*>(mask);
  auto* second = dynamic_cast<QVTextureDirect3D*>(mask2);
  if (!FDevice || !FTexture || width < 1 || height < 1 || !first || !first->FTexture ||
      (second && !second->FTexture))
    return;
  d3d::PixelShader* program = MaskProgram(second ? 2 : 1);
  if (!program) return;
  // Each picture is read over the same pixel rectangle size, from its own
  // corner.
  float coords[3][4] = {};
  PixelRectCoords(srcX, srcY, width, height, coords[0]);
  // Mask corners are cut to whole pixels, 10.7 becoming 10. The masks share the picture's corners
  // on screen, so they scale and turn with it.
  first->PixelRectCoords(static_cast<int>(maskX), static_cast<int>(maskY), width, height, coords[1]);
  if (second) second->PixelRectCoords(static_cast<int>(mask2X), static_cast<int>(mask2Y), width, height, coords[2]);
  float corners[4][2];
  TransformedCorners(x, y, width, height, scaleX, scaleY, rotation, corners);
  FDevice->SetPixelShader(program);
  FDevice->SetTexture(1, first->FTexture);
  FDevice->SetTexture(2, second ? second->FTexture : nullptr);
  // Blending is on because the program delivers its result as alpha: a mask texel with alpha 1 and
  // mean colour 0.5 halves the picture's opacity there.
  DrawScreenRect(corners, coords, 1.0f, 1);
}
