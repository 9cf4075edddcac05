#include "video/QVTextureDirect3D.h"

#include <cmath>
#include <cstring>
#include <string>

#include "common/DebugLog.h"
#include "video/VideoProgramsDirect3D.h"

namespace d3d = platform::d3d9;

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

void RegisterDefaultTwin() {
  static const bool registered = [] {
    d3d::RegisterShaderTwin(kDirect3DDefaultProgram, kDirect3DDefaultEntry, kDefaultProgramGLSL);
    return true;
  }();
  (void)registered;
}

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
    FNonPow2 = !caps.squareOnly && (caps.nonPow2Conditional || !caps.pow2Required);
    FMipmaps = caps.mipmaps;
  }
  D3D9RegisterHolder(this);
}

QVTextureDirect3D::~QVTextureDirect3D() {
  D3D9UnregisterHolder(this);
  if (FDevice && FShader && FDevice->GetPixelShader() == FShader) FDevice->SetPixelShader(nullptr);
  ReleaseDefaultPool();
  delete FShader;
}

void QVTextureDirect3D::ForgetDevice() {
  ReleaseDefaultPool();
  if (FDevice && FDevice->GetPixelShader() == FShader) FDevice->SetPixelShader(nullptr);
  delete FShader;
  FShader = nullptr;
  FDevice = nullptr;
}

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
  const d3d::Format format = FFormatCode == kTextureFormat24 ? d3d::Format::R8G8B8 : d3d::Format::A8R8G8B8;
  if (FNonPow2) {
    FTextureWidth = FWidth;
    FTextureHeight = FHeight;
  } else {
    FTextureWidth = FTextureHeight = NextPowerOfTwo(FWidth > FHeight ? FWidth : FHeight);
  }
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
  if (width != FWidth || height != FHeight || formatCode != FFormatCode || !FTexture) {
    FWidth = width;
    FHeight = height;
    FFormatCode = formatCode;
    if (!CreateStorage(forRenderTarget)) return 0;
  }
  if (!FTexture) return 0;
  if (!pixels) return 1;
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
  if (!FDevice || FDevice->CreateRenderToSurface(FTextureWidth, FTextureHeight, &FRenderToSurface) != d3d::D3D_OK) {
    DebugLog("error: initDrawToTexture: D3DXCreateRenderToSurface failed");
    return 0;
  }
  return 1;
}

int QVTextureDirect3D::drawToTexture(int begin) {
  if (!FRenderToSurface || !FTexture) return 0;
  if (begin) {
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
  if (!source || !entryName || std::strlen(source) > kTextureProgramSourceMax ||
      std::strlen(entryName) > kTextureEntryNameMax)
    return 0;
  std::strcpy(FProgramSource, source);
  std::strcpy(FEntryName, entryName);
  FSourcePending = 1;
  FDefaultInUse = 0;
  return 1;
}

void QVTextureDirect3D::CompilePendingProgram() {
  if (!FSourcePending) return;
  FSourcePending = 0;
  RegisterDefaultTwin();
  RegisterVideoProgramTwins();
  if (!FDevice) return;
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
    FDefaultInUse = FShader != nullptr;
  }
  if (!FShader) return;
  if (FDefaultInUse) FMix = alpha;
  FShader->SetFloat("mix", FMix);
  FShader->SetFloat("deltaTime", FDeltaTime);
  FShader->SetFloat("totalTime", FTotalTime);
  FDevice->SetPixelShader(FShader);
}

int QVTextureDirect3D::DrawQuad(float left, float top, float right, float bottom, float u1, float v1, float alpha,
                                bool program) {
  const uint32_t colour = VertexColour(alpha);
  const d3d::Vertex quad[4] = {{left, top, 0.0f, colour, 0.0f, 0.0f},
                               {right, top, 0.0f, colour, u1, 0.0f},
                               {left, bottom, 0.0f, colour, 0.0f, v1},
                               {right, bottom, 0.0f, colour, u1, v1}};
  if (program) BindProgram(alpha);
  else FDevice->SetPixelShader(nullptr);
  FDevice->SetTexture(FTexture);
  FDevice->SetAlphaBlend(true);
  FDevice->SetNearestMagnification(FNearestFilter != 0);
  if (FDevice->DrawQuad(quad) != d3d::D3D_OK) DebugLog("error: DrawPrimitive failed");
  FDevice->SetNearestMagnification(false);
  FDevice->SetPixelShader(nullptr);
  FDevice->SetTexture(nullptr);
  return 1;
}

int QVTextureDirect3D::draw(int mode, int deck, float alpha, int) {
  if (!FDevice) {
    DebugLog("error: draw: device is null");
    return 0;
  }
  if (!FTexture || FWidth < 1 || FHeight < 1) return 0;
  const float u1 = static_cast<float>(FWidth) / FTextureWidth;
  const float v1 = static_cast<float>(FHeight) / FTextureHeight;
  if (mode == 0) return DrawQuad(-2.0f, 1.5f, 2.0f, -1.5f, u1, v1, alpha, true);
  if (mode == 1) {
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
  const d3d::Matrix world =
      d3d::MatrixMultiply(d3d::MatrixMultiply(d3d::MatrixScaling(scaleX, scaleY, 1.0f),
                                              d3d::MatrixRotationZ(rotation * 0.017453292f)),
                          d3d::MatrixTranslation(x, y, 0.0f));
  FDevice->SetTransform(d3d::TransformKind::World, world);
  const int result = draw(0, 0, alpha, flip);
  FDevice->SetTransform(d3d::TransformKind::World, d3d::MatrixIdentity());
  return result;
}
