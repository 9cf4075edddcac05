#pragma once
// A small Direct3D-9-shaped layer over the OpenGL context that is current on
// the calling thread: a device (the output canvas's context), textures with
// the capability bits a Direct3D 9 device reports, render-to-surface targets
// (a framebuffer object with a depth buffer), left-handed matrices converted
// on the CPU, pixel programs whose HLSL text maps to a registered GLSL twin
// (constant table = uniforms by name), and the cooperative level. Only the
// calls the video output makes exist. Nothing here logs; callers do.
//
// Threads: everything runs on the render thread that owns the context. The
// fault plan is set by tests on that thread before the calls it affects.
#include <cstdint>
#include <string>

namespace platform::d3d9 {

using HRESULT = int32_t;
constexpr HRESULT D3D_OK = 0;
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
// The name of a result the video output logs ("" for others).
const char* ResultName(HRESULT result);

enum class DeviceType { Hardware = 1, Reference = 2, Software = 3 };
enum class VertexProcessing { Hardware, Software };
enum class Format { A8R8G8B8, R8G8B8, D24X8, D16 };
enum class Usage { None, Dynamic, RenderTarget };

struct PresentParameters {
  int backBufferWidth = 0;
  int backBufferHeight = 0;
  Format format = Format::A8R8G8B8;
  int backBufferCount = 1;
  int windowed = 1;
  int autoDepthStencil = 1;
  // 1 = wait for the vertical retrace, 0 = immediate.
  int presentationInterval = 1;
  // The X window presented into; 0 = the drawable current when the device
  // is made.
  unsigned long deviceWindow = 0;
};

// The texture capability bits a device reports.
struct Caps {
  bool pow2Required = false;
  bool nonPow2Conditional = true;
  bool squareOnly = false;
  bool mipmaps = true;
};

// Injected faults: results the next calls give instead of their own.
// Creation results are taken one per CreateDevice call, cooperative levels
// one per TestCooperativeLevel call, reset results one per Reset call; an
// empty list means success (a reset still refuses while default-pool
// resources live).
struct FaultPlan {
  HRESULT createResults[8] = {};
  int createCount = 0;
  HRESULT cooperativeLevels[16] = {};
  int cooperativeCount = 0;
  HRESULT resetResults[8] = {};
  int resetCount = 0;
  Caps caps;
};
void SetFaultPlan(const FaultPlan& plan);
void ClearFaultPlan();

// Row-major, row-vector matrices as Direct3D uses them (v' = v × M).
struct Matrix {
  float m[4][4];
};
Matrix MatrixIdentity();
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix MatrixLookAtLH(const float eye[3], const float at[3], const float up[3]);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationZ(float radians);
Matrix MatrixTranslation(float x, float y, float z);
// The same projection for OpenGL's clip space (depth −w..w instead of 0..w),
// column-major as glLoadMatrixf takes it. flipY turns the picture upside down
// for a framebuffer object, whose row 0 is the bottom where a Direct3D
// surface's is the top.
void ProjectionToGL(const Matrix& projection, bool flipY, float out[16]);

class Device;

class Texture {
 public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  Format GetFormat() const { return FFormat; }
  unsigned GLName() const { return FName; }
  // Loads rows (pitch bytes apart) of B, G, R(, A) into level 0 over
  // (0, 0, width, height).
  HRESULT LoadLevel0(const void* pixels, int width, int height, int pitch);

 private:
  friend class Device;
  Texture(Device* device, int width, int height, Format format, unsigned name);
  Device* FDevice;
  int FWidth, FHeight;
  Format FFormat;
  unsigned FName;
};

// A render target on a texture: a framebuffer object with a depth buffer.
class RenderToSurface {
 public:
  ~RenderToSurface();
  RenderToSurface(const RenderToSurface&) = delete;
  RenderToSurface& operator=(const RenderToSurface&) = delete;
  HRESULT BeginScene(Texture* target, int x, int y, int width, int height);
  HRESULT EndScene();

 private:
  friend class Device;
  RenderToSurface(Device* device, int width, int height);
  Device* FDevice;
  int FWidth, FHeight;
  unsigned FFramebuffer = 0;
  unsigned FDepth = 0;
  int FSavedFramebuffer = 0;
  int FSavedViewport[4] = {};
  bool FInScene = false;
};

// A compiled pixel program and its constants (uniforms by name).
class PixelShader {
 public:
  ~PixelShader();
  PixelShader(const PixelShader&) = delete;
  PixelShader& operator=(const PixelShader&) = delete;
  unsigned GLProgram() const { return FProgram; }
  // Sets a float constant; D3DERR_INVALIDCALL when the program has none by
  // that name.
  HRESULT SetFloat(const char* name, float value);

 private:
  friend HRESULT CompilePixelShader(const char*, const char*, const char*, PixelShader**, std::string*);
  explicit PixelShader(unsigned program) : FProgram(program) {}
  unsigned FProgram;
};

// Registers the GLSL twin of an HLSL program text and entry point.
void RegisterShaderTwin(const std::string& hlsl, const std::string& entry, const std::string& glsl);
// Compiles a pixel program (profile "ps_2_0" only). An HLSL text without a
// twin, or a twin that does not compile, fails with D3DERR_INVALIDCALL and
// the reason in errors.
HRESULT CompilePixelShader(const char* hlsl, const char* entry, const char* profile, PixelShader** shader,
                           std::string* errors);

// One vertex of the quads: position, ARGB colour, texture coordinates.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(Vertex) == 24);

// A text font (an FTGL texture font of the face fontconfig picks for the
// name). Drawing places text in the pixels of the current viewport, y down
// as Direct3D counts them; a default-pool resource of its device.
class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  // Width of a single line of UTF-8 text in pixels.
  int MeasureText(const char* text);
  // Draws a single line with its bottom at y (pixels from the top), colour
  // ARGB.
  void DrawText(const char* text, float x, float bottom, uint32_t colour);
  const std::string& FileName() const { return FFileName; }

 private:
  friend class Device;
  Font(Device* device, void* font, std::string fileName);
  Device* FDevice;
  void* FFont;
  std::string FFileName;
};

// One vertex of a quad already in pixels of the viewport (x right, y down,
// pixel centres on whole numbers), with up to three texture coordinate sets.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float tex[3][2];
};

// A back buffer: the device's own or an additional swap chain's. Owned by
// the device or by its swap chain.
class Surface {
 public:
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  unsigned long Window() const { return FWindow; }

 private:
  friend class Device;
  friend class SwapChain;
  Surface(unsigned long window, int width, int height) : FWindow(window), FWidth(width), FHeight(height) {}
  unsigned long FWindow;
  int FWidth, FHeight;
};

// A second presentation target of the device: another X window of the same
// visual, drawn by the device's own context (so it shares every object).
// A default-pool resource.
class SwapChain {
 public:
  ~SwapChain();
  SwapChain(const SwapChain&) = delete;
  SwapChain& operator=(const SwapChain&) = delete;
  Surface* GetBackBuffer() { return &FBackBuffer; }
  // Shows the back buffer in the window.
  HRESULT Present();

 private:
  friend class Device;
  SwapChain(Device* device, const PresentParameters& parameters);
  Device* FDevice;
  PresentParameters FParameters;
  Surface FBackBuffer;
  bool FIntervalSet = false;
};

enum class TransformKind { World, View, Projection };

class Device {
 public:
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const Caps& GetCaps() const { return FCaps; }
  const PresentParameters& GetPresentParameters() const { return FParameters; }
  HRESULT TestCooperativeLevel();
  // Refuses (D3DERR_INVALIDCALL) while any default-pool resource lives.
  HRESULT Reset(const PresentParameters& parameters);
  // Default-pool textures and render-to-surface objects alive now.
  int LiveDefaultPoolResources() const { return FLiveResources; }
  void AddDefaultPoolResource() { ++FLiveResources; }
  void RemoveDefaultPoolResource() { --FLiveResources; }

  HRESULT CreateTexture(int width, int height, Usage usage, Format format, Texture** texture);
  HRESULT CreateRenderToSurface(int width, int height, RenderToSurface** target);
  // A font of this character height in pixels; D3DERR_NOTAVAILABLE when no
  // face file is found or it does not load.
  HRESULT CreateFont(int height, const char* faceName, Font** font);
  bool IsSurfaceTarget() const { return FSurfaceTarget; }

  void SetTransform(TransformKind kind, const Matrix& matrix);
  void SetPixelShader(PixelShader* shader) { FShader = shader; }
  PixelShader* GetPixelShader() const { return FShader; }
  // The texture of a stage (0 to 2).
  HRESULT SetTexture(int stage, Texture* texture);
  // Nearest-pixel magnification of stage 0 (linear when off).
  void SetNearestMagnification(bool nearest) { FNearestMag = nearest; }
  // Stage 0 without a pixel program: alpha = texture alpha × vertex alpha
  // when on, the texture's alone when off (the default).
  void SetAlphaModulate(bool on) { FAlphaModulate = on; }
  // Blending source alpha / inverse source alpha, on or off.
  void SetAlphaBlend(bool on) { FAlphaBlend = on; }
  void Clear(float red, float green, float blue, float alpha);
  // Set by a render-to-surface scene: surface rows run top to bottom.
  void SetSurfaceTarget(bool on) { FSurfaceTarget = on; }
  // Draws a triangle strip of four vertices with the current state.
  HRESULT DrawQuad(const Vertex vertices[4]);
  // The same for vertices already in viewport pixels (no transforms).
  HRESULT DrawScreenQuad(const ScreenVertex vertices[4]);

  // An additional swap chain on parameters.deviceWindow (which must have the
  // device window's visual); D3DERR_INVALIDCALL without a window or size.
  HRESULT CreateAdditionalSwapChain(const PresentParameters& parameters, SwapChain** chain);
  // The device's own back buffer.
  Surface* GetBackBuffer() { return &FBackBuffer; }
  // Draws into this back buffer from now on (the context is made current on
  // its window); the viewport becomes the whole of it. The device's own
  // stands for the window's buffer, which its owner presents and sizes.
  HRESULT SetRenderTarget(Surface* surface);

 private:
  friend HRESULT CreateDevice(DeviceType, VertexProcessing, const PresentParameters&, Device**);
  explicit Device(const PresentParameters& parameters, const Caps& caps);
  // The state every draw sets up and takes down again (matrices are the
  // caller's).
  void BeginDraw();
  void EndDraw();
  PresentParameters FParameters;
  Caps FCaps;
  int FLiveResources = 0;
  Matrix FWorld, FView, FProjection;
  PixelShader* FShader = nullptr;
  Texture* FTextures[3] = {};
  bool FNearestMag = false;
  bool FAlphaBlend = true;
  bool FAlphaModulate = false;
  bool FSurfaceTarget = false;
  // The X connection and context of the thread that made the device.
  void* FDisplay = nullptr;
  void* FContext = nullptr;
  Surface FBackBuffer;
  friend class SwapChain;
};

// Creates a device over the context current on this thread;
// D3DERR_NOTAVAILABLE without one (or the injected result).
HRESULT CreateDevice(DeviceType type, VertexProcessing processing, const PresentParameters& parameters,
                     Device** device);

}  // namespace platform::d3d9
