/*
 * Turns Direct3D-style calls into fixed-function and GLSL OpenGL calls on the GLX context that is
 * current when the device is made. CreateDevice comes first; the device then makes textures,
 * surface targets, fonts and swap chains, which keep a bare pointer to it, count themselves in its
 * live-resource total and must be destroyed before it. Setters mostly record state, and a draw
 * call loads matrices, applies that state in BeginDraw, sends four vertices and puts the shared
 * settings back in EndDraw. Pixel programs are looked up by HLSL text and entry point, so a twin
 * must be registered before it is compiled. The fault plan and its counters are shared by all
 * devices.
 */
#include "platform/Direct3D9.h"

#include <GL/glew.h>
#include <GL/glx.h>
#include <FTGL/ftgl.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace platform::d3d9 {
namespace {

// A copy of the caller's plan. Its counts must not exceed the array sizes (8, 16 and 8), since the
// counters below are checked against the counts alone.
FaultPlan g_plan;

// Errors other code left behind must not count as this call's.
void ClearGLErrors() {
  // OpenGL may hold several error flags and each glGetError call returns and clears one, hence the
  // loop. It needs a current context.
  while (glGetError() != GL_NO_ERROR) {
  }
}
// How many entries of each list in g_plan are used up, and so the index of the next one. They
// belong to the plan, not to a device: a second device goes on where the first stopped.
int g_createTaken = 0;
int g_cooperativeTaken = 0;
int g_resetTaken = 0;

// The map lives inside the function so that it is built on first use. Twins can then be registered
// from static initialisers in any source file, whatever order those run in.
std::map<std::pair<std::string, std::string>, std::string>& Twins() {
  static std::map<std::pair<std::string, std::string>, std::string> twins;
  return twins;
}

// Passes colour and texture coordinates through; position by the matrices.
const char* const kPassThroughVertex =
    "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Color; gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_TexCoord[1] = gl_MultiTexCoord1; gl_TexCoord[2] = gl_MultiTexCoord2; }\n";

// Returns the shader's name, or 0 on failure, which OpenGL never gives to a real shader. The
// failed object is already deleted, so the caller frees only what it got back.
unsigned CompileStage(unsigned kind, const char* text, std::string* errors) {
  const unsigned shader = glCreateShader(kind);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  int ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    if (errors) *errors = log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The window's swap interval where the driver offers the extension that
// takes a drawable (others ignore it, as the canvases do).
void SetSwapInterval(void* display, unsigned long window, int interval) {
  using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
  const char* extensions = glXQueryExtensionsString(static_cast<Display*>(display),
                                                    DefaultScreen(static_cast<Display*>(display)));
  // The extension string is checked first because glXGetProcAddressARB can return a non-null
  // pointer for a function the driver does not support.
  if (!extensions || !std::strstr(extensions, "GLX_EXT_swap_control")) return;
  if (auto fn = reinterpret_cast<SwapIntervalExt>(
          glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
    fn(static_cast<Display*>(display), static_cast<GLXDrawable>(window), interval);
}

}  // namespace

// D3D_OK, D3DERR_DEVICENOTRESET and D3DERR_DRIVERINTERNALERROR also fall to the default and give
// the empty name.
const char* ResultName(HRESULT result) {
  switch (result) {
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    default: return "";
  }
}

void SetFaultPlan(const FaultPlan& plan) {
  g_plan = plan;
  // The counters go back to the start together with the new plan, otherwise its first entries
  // would be skipped.
  g_createTaken = g_cooperativeTaken = g_resetTaken = 0;
}

void ClearFaultPlan() { SetFaultPlan(FaultPlan{}); }

Matrix MatrixIdentity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// With row vectors the left matrix acts first: v × (a × b) transforms by a, then by b. World times
// view therefore has to be written in that order.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// Maps view depth zNear..zFar to 0..1 after the divide by w, which m[2][3] sets to the view depth.
// With zNear 1 and zFar 101 the terms are 1.01 and -1.01: depth 1 gives 0 / 1 = 0, depth 101 gives
// 101 / 101 = 1. zNear and zFar must differ, and aspect must not be 0.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  Matrix m{};
  m.m[0][0] = yScale / aspect;
  m.m[1][1] = yScale;
  m.m[2][2] = zFar / (zFar - zNear);
  m.m[2][3] = 1.0f;
  m.m[3][2] = -zNear * zFar / (zFar - zNear);
  return m;
}

// Builds the camera's axes as columns: z towards the target, x from up × z, y from z × x. The
// points eye and at must differ and up must not be parallel to the view direction, since normalise
// divides by the length without checking for 0.
Matrix MatrixLookAtLH(const float eye[3], const float at[3], const float up[3]) {
  auto normalise = [](float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= length;
  };
  auto cross = [](const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
  normalise(z);
  float x[3];
  cross(up, z, x);
  normalise(x);
  float y[3];
  cross(z, x, y);
  Matrix m = MatrixIdentity();
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = x[i];
    m.m[i][1] = y[i];
    m.m[i][2] = z[i];
  }
  // The last row moves the eye to the origin, measured along the camera's own axes, because the
  // rotation part is already applied to the point.
  m.m[3][0] = -dot(x, eye);
  m.m[3][1] = -dot(y, eye);
  m.m[3][2] = -dot(z, eye);
  return m;
}

Matrix MatrixScaling(float x, float y, float z) {
  Matrix m = MatrixIdentity();
  m.m[0][0] = x;
  m.m[1][1] = y;
  m.m[2][2] = z;
  return m;
}

// A quarter turn takes the row vector (1, 0) to row 0, which is (0, 1): positive angles turn x
// towards y.
Matrix MatrixRotationZ(float radians) {
  Matrix m = MatrixIdentity();
  m.m[0][0] = std::cos(radians);
  m.m[0][1] = std::sin(radians);
  m.m[1][0] = -std::sin(radians);
  m.m[1][1] = std::cos(radians);
  return m;
}

Matrix MatrixTranslation(float x, float y, float z) {
  Matrix m = MatrixIdentity();
  // Row vectors keep the translation in the last row, where it is multiplied by the vertex's w of
  // 1.
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

void ProjectionToGL(const Matrix& projection, bool flipY, float out[16]) {
  // Row vectors times M equal M's transpose times column vectors, and the
  // transpose in column-major order is M's rows in order. Depth: z' = 2z − w.
  Matrix depth = MatrixIdentity();
  // As a row-vector step after the projection: with w = 5, a depth of 0 becomes -5 and a depth of
  // 5 stays 5, the two ends of OpenGL's range.
  depth.m[2][2] = 2.0f;
  depth.m[3][2] = -1.0f;
  if (flipY) depth.m[1][1] = -1.0f;
  const Matrix m = MatrixMultiply(projection, depth);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i * 4 + j] = m.m[i][j];
}

// ---- textures -------------------------------------------------------------

Texture::Texture(Device* device, int width, int height, Format format, unsigned name)
    : FDevice(device), FWidth(width), FHeight(height), FFormat(format), FName(name) {
  // The count rises here and falls in the destructor. Device::Reset refuses while it is above 0,
  // so the owner must delete the texture before a reset.
  FDevice->AddDefaultPoolResource();
}

Texture::~Texture() {
  glDeleteTextures(1, &FName);
  FDevice->RemoveDefaultPoolResource();
}

// Replaces the top left part of the texture; pixels outside width × height keep their content. The
// size may be smaller than the texture but never larger.
HRESULT Texture::LoadLevel0(const void* pixels, int width, int height, int pitch) {
  if (!pixels || width < 1 || height < 1 || width > FWidth || height > FHeight) return D3DERR_INVALIDCALL;
  const int bytes = FFormat == Format::R8G8B8 ? 3 : 4;
  // OpenGL takes the row length in pixels, so the pitch must be a whole number of them. For five
  // 3-byte pixels a pitch of 16 is refused (16 % 3 = 1), while 18 passes and gives a row length of
  // 6.
  if (pitch < width * bytes || pitch % bytes) return D3DERR_INVALIDCALL;
  ClearGLErrors();
  glBindTexture(GL_TEXTURE_2D, FName);
  // With the default alignment of 4, rows of 18 bytes would be read as if they were 20 bytes
  // apart.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / bytes);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, bytes == 3 ? GL_BGR : GL_BGRA, GL_UNSIGNED_BYTE, pixels);
  // The row length is context state; left set, it would skew the next upload by code that expects
  // tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---- render to surface ----------------------------------------------------

RenderToSurface::RenderToSurface(Device* device, int width, int height)
    : FDevice(device), FWidth(width), FHeight(height) {
  FDevice->AddDefaultPoolResource();
}

RenderToSurface::~RenderToSurface() {
  if (FFramebuffer) glDeleteFramebuffers(1, &FFramebuffer);
  if (FDepth) glDeleteRenderbuffers(1, &FDepth);
  FDevice->RemoveDefaultPoolResource();
}

// Scenes do not nest on one object: a second call before EndScene is refused, as it would
// overwrite the saved framebuffer and viewport. The texture is attached anew each time, so one
// object can serve several textures in turn.
HRESULT RenderToSurface::BeginScene(Texture* target, int x, int y, int width, int height) {
  if (FInScene || !target || !FFramebuffer) return D3DERR_INVALIDCALL;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &FSavedFramebuffer);
  glGetIntegerv(GL_VIEWPORT, FSavedViewport);
  glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->GLName(), 0);
  // This is the first point where completeness can be judged, since creation attaches only the
  // depth buffer. On failure the viewport and the device's target flag are still unchanged, so
  // rebinding the old framebuffer is enough.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(FSavedFramebuffer));
    return D3DERR_INVALIDCALL;
  }
  glViewport(x, y, width, height);
  // Tells the device that row 0 is now the top row, which flips the projections of DrawQuad,
  // DrawScreenQuad and DrawText until EndScene.
  FDevice->SetSurfaceTarget(true);
  FInScene = true;
  return D3D_OK;
}

HRESULT RenderToSurface::EndScene() {
  if (!FInScene) return D3DERR_INVALIDCALL;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(FSavedFramebuffer));
  glViewport(FSavedViewport[0], FSavedViewport[1], FSavedViewport[2], FSavedViewport[3]);
  FDevice->SetSurfaceTarget(false);
  FInScene = false;
  return D3D_OK;
}

// ---- programs -------------------------------------------------------------

PixelShader::~PixelShader() { glDeleteProgram(FProgram); }

HRESULT PixelShader::SetFloat(const char* name, float value) {
  const int location = glGetUniformLocation(FProgram, name);
  if (location < 0) return D3DERR_INVALIDCALL;
  int current = 0;
  // glUniform1f writes to the program in use, so this one is made current for the call and the
  // previous one put back. The value stays with the program and holds for later draws.
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  glUseProgram(FProgram);
  glUniform1f(location, value);
  glUseProgram(static_cast<unsigned>(current));
  return D3D_OK;
}

// Registering the same text and entry point again replaces the GLSL. The lookup compares the whole
// HLSL text, so a single changed space makes it a different program.
void RegisterShaderTwin(const std::string& hlsl, const std::string& entry, const std::string& glsl) {
  Twins()[{hlsl, entry}] = glsl;
}

HRESULT CompilePixelShader(const char* hlsl, const char* entry, const char* profile, PixelShader** shader,
                           std::string* errors) {
  *shader = nullptr;
  // glCreateShader is a GLEW function pointer and stays null until GLEW has loaded it, so this
  // also catches a context without shader support.
  if (!hlsl || !entry || !profile || std::string(profile) != "ps_2_0" || !glCreateShader) {
    if (errors) *errors = "unsupported profile";
    return D3DERR_INVALIDCALL;
  }
  const auto twin = Twins().find({hlsl, entry});
  if (twin == Twins().end()) {
    if (errors) *errors = "unknown program text";
    return D3DERR_INVALIDCALL;
  }
  const unsigned vertex = CompileStage(GL_VERTEX_SHADER, kPassThroughVertex, errors);
  const unsigned fragment = vertex ? CompileStage(GL_FRAGMENT_SHADER, twin->second.c_str(), errors) : 0;
  if (!fragment) {
    if (vertex) glDeleteShader(vertex);
    return D3DERR_INVALIDCALL;
  }
  const unsigned program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here; they go when the program is deleted. Every
  // later exit then has just the program to free.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  int linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    if (errors) *errors = log;
    glDeleteProgram(program);
    return D3DERR_INVALIDCALL;
  }
  // Samplers take the texture stages in the order the program names them.
  glUseProgram(program);
  // A sampler the GLSL does not use has location -1 and is skipped, so a twin may name fewer than
  // three. The setting is stored in the program and needs no repeating per draw.
  const char* const samplers[] = {"s0", "s1", "s2"};
  for (int i = 0; i < 3; ++i) {
    const int location = glGetUniformLocation(program, samplers[i]);
    if (location >= 0) glUniform1i(location, i);
  }
  glUseProgram(0);
  *shader = new PixelShader(program);
  return D3D_OK;
}

// ---- fonts ----------------------------------------------------------------

namespace {

// The file of the face fontconfig matches to the name ("" when none).
std::string FindFaceFile(const char* faceName) {
  std::string file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(faceName));
  if (!pattern) return file;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // fontconfig returns its closest match, so an unknown face name usually yields a substitute font
  // rather than no file.
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* path = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  // The path points into the matched pattern, so it has to be copied into the string before the
  // pattern is destroyed.
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return file;
}

}  // namespace

// Takes over the FTTextureFont, held as void* so that the header needs no FTGL; the destructor
// casts it back and deletes it.
Font::Font(Device* device, void* font, std::string fileName)
    : FDevice(device), FFont(font), FFileName(std::move(fileName)) {
  FDevice->AddDefaultPoolResource();
}

Font::~Font() {
  delete static_cast<FTTextureFont*>(FFont);
  FDevice->RemoveDefaultPoolResource();
}

int Font::MeasureText(const char* text) {
  return static_cast<int>(std::lround(static_cast<FTTextureFont*>(FFont)->Advance(text)));
}

// Sets its own projection from the current viewport and ignores the device's transforms. The
// matrices are put back, but blending stays on and no program is in use afterwards; BeginDraw sets
// both again for the next quad.
void Font::DrawText(const char* text, float x, float bottom, uint32_t colour) {
  auto* font = static_cast<FTTextureFont*>(FFont);
  int viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const float width = static_cast<float>(viewport[2]), height = static_cast<float>(viewport[3]);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // y up from the bottom; a surface target's rows run the other way.
  if (FDevice->IsSurfaceTarget()) glOrtho(0, width, height, 0, -1, 1);
  else glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Opaque text in the colour given.
  glColor4ub(static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8), static_cast<GLubyte>(colour),
             255);
  // Turns a distance from the top into a baseline height. The descender is negative, so the
  // baseline lies above the bottom edge: with a height of 480, bottom 100 and descender -4, y is
  // 480 - 100 + 4 = 384.
  glTranslatef(x, height - bottom - font->Descender(), 0.0f);
  font->Render(text);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

// ---- device ---------------------------------------------------------------

Device::Device(const PresentParameters& parameters, const Caps& caps)
    : FParameters(parameters), FCaps(caps), FWorld(MatrixIdentity()), FView(MatrixIdentity()),
      FProjection(MatrixIdentity()), FDisplay(glXGetCurrentDisplay()), FContext(glXGetCurrentContext()),
      FBackBuffer(parameters.deviceWindow ? parameters.deviceWindow : glXGetCurrentDrawable(),
                  parameters.backBufferWidth, parameters.backBufferHeight) {}

// The textures, the pixel shader and the context are bare pointers the device does not own, so
// nothing is freed here.
Device::~Device() = default;

HRESULT CreateDevice(DeviceType, VertexProcessing, const PresentParameters& parameters, Device** device) {
  *device = nullptr;
  if (g_createTaken < g_plan.createCount) {
    // Each call uses up one entry. An entry of D3D_OK injects nothing and lets the real checks
    // below decide, so a plan can fail the second creation only.
    const HRESULT injected = g_plan.createResults[g_createTaken++];
    if (injected != D3D_OK) return injected;
  }
  if (!glXGetCurrentContext() || !glCreateShader || !glGenFramebuffers) return D3DERR_NOTAVAILABLE;
  *device = new Device(parameters, g_plan.caps);
  return D3D_OK;
}

// Reports only what the plan injects; once its entries are used up, the answer is D3D_OK.
HRESULT Device::TestCooperativeLevel() {
  if (g_cooperativeTaken < g_plan.cooperativeCount) return g_plan.cooperativeLevels[g_cooperativeTaken++];
  return D3D_OK;
}

HRESULT Device::Reset(const PresentParameters& parameters) {
  // Checked before the plan, so a reset refused for live resources does not use up an injected
  // result.
  if (FLiveResources > 0) return D3DERR_INVALIDCALL;
  if (g_resetTaken < g_plan.resetCount) {
    const HRESULT injected = g_plan.resetResults[g_resetTaken++];
    if (injected != D3D_OK) return injected;
  }
  FParameters = parameters;
  FBackBuffer.FWidth = parameters.backBufferWidth;
  FBackBuffer.FHeight = parameters.backBufferHeight;
  // Shader and texture bindings are dropped, as their owners may have deleted the objects.
  // Transforms, blending and the back buffer's window keep their values.
  FShader = nullptr;
  for (Texture*& texture : FTextures) texture = nullptr;
  return D3D_OK;
}

HRESULT Device::CreateTexture(int width, int height, Usage, Format format, Texture** texture) {
  *texture = nullptr;
  if (width < 1 || height < 1 || (format != Format::A8R8G8B8 && format != Format::R8G8B8)) return D3DERR_INVALIDCALL;
  // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is 296.
  const bool pow2 = (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
  // Other sizes are refused only when the device requires powers of two and lacks the conditional
  // exception; the default Caps accept them.
  if ((FCaps.squareOnly && width != height) || (FCaps.pow2Required && !FCaps.nonPow2Conditional && !pow2))
    return D3DERR_INVALIDCALL;
  ClearGLErrors();
  unsigned name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The null pointer allocates the storage without filling it, so the content is undefined until
  // LoadLevel0 or a scene writes it.
  glTexImage2D(GL_TEXTURE_2D, 0, format == Format::R8G8B8 ? GL_RGB8 : GL_RGBA8, width, height, 0,
               format == Format::R8G8B8 ? GL_BGR : GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // Trustworthy only because old errors were cleared above. Running out of memory gets its own
  // result so that callers can tell it from a bad argument.
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    glDeleteTextures(1, &name);
    return error == GL_OUT_OF_MEMORY ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
  }
  *texture = new Texture(this, width, height, format, name);
  return D3D_OK;
}

HRESULT Device::CreateRenderToSurface(int width, int height, RenderToSurface** target) {
  *target = nullptr;
  if (width < 1 || height < 1) return D3DERR_INVALIDCALL;
  auto* made = new RenderToSurface(this, width, height);
  glGenFramebuffers(1, &made->FFramebuffer);
  glGenRenderbuffers(1, &made->FDepth);
  int savedRenderbuffer = 0, savedFramebuffer = 0;
  // Creating a target must not disturb a scene in progress, so both bindings are noted first and
  // put back after the depth buffer is attached.
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, made->FDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, made->FFramebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, made->FDepth);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<unsigned>(savedFramebuffer));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<unsigned>(savedRenderbuffer));
  *target = made;
  return D3D_OK;
}

HRESULT Device::CreateFont(int height, const char* faceName, Font** font) {
  *font = nullptr;
  if (height < 1 || !faceName) return D3DERR_INVALIDCALL;
  std::string file = FindFaceFile(faceName);
  if (file.empty()) return D3DERR_NOTAVAILABLE;
  auto* made = new FTTextureFont(file.c_str());
  // An FTGL font object exists even when its file did not load, so the error state and the size
  // are both checked before it is handed on.
  if (made->Error() || !made->FaceSize(static_cast<unsigned>(height))) {
    delete made;
    return D3DERR_NOTAVAILABLE;
  }
  *font = new Font(this, made, std::move(file));
  return D3D_OK;
}

void Device::SetTransform(TransformKind kind, const Matrix& matrix) {
  switch (kind) {
    case TransformKind::World: FWorld = matrix; break;
    case TransformKind::View: FView = matrix; break;
    case TransformKind::Projection: FProjection = matrix; break;
  }
}

// Clears the whole bound framebuffer, not just the viewport, because glClear ignores the viewport.
void Device::Clear(float red, float green, float blue, float alpha) {
  glClearColor(red, green, blue, alpha);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

HRESULT Device::SetTexture(int stage, Texture* texture) {
  if (stage < 0 || stage > 2) return D3DERR_INVALIDCALL;
  // Only the pointer is kept. The texture must outlive its use here: set the stage to null, or
  // reset the device, before another draw once it is deleted.
  FTextures[stage] = texture;
  return D3D_OK;
}

// Applies the recorded state just before the vertices. It clears old errors first, so the
// glGetError at the end of a draw speaks for that draw alone.
void Device::BeginDraw() {
  ClearGLErrors();
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  if (FAlphaBlend) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  // A pixel program reads every stage; the fixed stage only stage 0.
  for (int stage = FShader ? 2 : 0; stage >= 0; --stage) {
    // Stages are counted down so that unit 0 is the active one when the loop ends, which the code
    // after it relies on.
    glActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(stage));
    if (!FTextures[stage]) {
      // With no texture on stage 0 the fixed stage draws the plain vertex colour. Stages 1 and 2
      // need no switch, since a program samples a unit whether it is enabled or not.
      if (stage == 0) glDisable(GL_TEXTURE_2D);
      continue;
    }
    glBindTexture(GL_TEXTURE_2D, FTextures[stage]->GLName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FNearestMag && stage == 0 ? GL_NEAREST : GL_LINEAR);
    if (stage == 0) {
      glEnable(GL_TEXTURE_2D);
      // Without a pixel program stage 0 takes colour and alpha from the
      // texture (the vertex colour is white), or alpha times the vertex's.
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, FAlphaModulate ? GL_MODULATE : GL_REPLACE);
    }
  }
  glUseProgram(FShader ? FShader->GLProgram() : 0);
}

// Walks the same stages as BeginDraw, so FShader and FTextures must not change between the two.
// Filter and texture environment return to the values other drawing on this context expects.
void Device::EndDraw() {
  glUseProgram(0);
  for (int stage = FShader ? 2 : 0; stage >= 0; --stage) {
    if (!FTextures[stage]) continue;
    glActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(stage));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (stage == 0) glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  glActiveTexture(GL_TEXTURE0);
}

namespace {

// Loads both fixed-function matrices (column-major), keeping the old ones
// for PopMatrices.
void PushMatrices(const float projection[16], const float modelView[16]) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixf(modelView);
}

void PopMatrices() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Splits 0xAARRGGBB into the order OpenGL takes: 0x80FF0000 becomes red 255, green 0, blue 0,
// alpha 128.
void ColourOf(uint32_t colour) {
  glColor4ub(static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8), static_cast<GLubyte>(colour),
             static_cast<GLubyte>(colour >> 24));
}

}  // namespace

HRESULT Device::DrawQuad(const Vertex vertices[4]) {
  float projection[16];
  ProjectionToGL(FProjection, FSurfaceTarget, projection);
  // Passed on without a transpose: rows of a row-vector matrix, read in order, are the columns
  // OpenGL wants.
  const Matrix modelView = MatrixMultiply(FWorld, FView);
  PushMatrices(projection, &modelView.m[0][0]);
  BeginDraw();
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 4; ++i) {
    const Vertex& v = vertices[i];
    ColourOf(v.colour);
    glTexCoord2f(v.u, v.v);
    glVertex3f(v.x, v.y, v.z);
  }
  glEnd();
  EndDraw();
  PopMatrices();
  // Asked only after glEnd, because glGetError is not allowed between glBegin and glEnd.
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// Only x and y of the position are used; z and rhw have no effect, as the vertices are already
// projected.
HRESULT Device::DrawScreenQuad(const ScreenVertex vertices[4]) {
  int viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const float width = static_cast<float>(viewport[2]), height = static_cast<float>(viewport[3]);
  // An orthographic projection of the viewport's pixels. Direct3D puts pixel
  // centres on whole numbers, OpenGL half way between: position p covers
  // what p + 0.5 covers here. Rows run down from the top of a window, and
  // from row 0 of a surface.
  const float left = -0.5f, right = width - 0.5f;
  const float bottom = FSurfaceTarget ? -0.5f : height - 0.5f, top = FSurfaceTarget ? height - 0.5f : -0.5f;
  // Column-major, with the offsets in the last four values. For a width of 640, left is -0.5 and
  // right 639.5, so x = 0 lands at -639/640, the centre of the first pixel column.
  const float projection[16] = {2.0f / (right - left), 0, 0, 0, 0, 2.0f / (top - bottom), 0, 0, 0, 0, -1.0f, 0,
                                -(right + left) / (right - left), -(top + bottom) / (top - bottom), 0, 1.0f};
  const Matrix identity = MatrixIdentity();
  PushMatrices(projection, &identity.m[0][0]);
  BeginDraw();
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < 4; ++i) {
    const ScreenVertex& v = vertices[i];
    ColourOf(v.colour);
    // All three sets are sent even without a pixel program; the fixed stage uses set 0 only.
    for (int set = 0; set < 3; ++set)
      glMultiTexCoord2f(GL_TEXTURE0 + static_cast<unsigned>(set), v.tex[set][0], v.tex[set][1]);
    glVertex2f(v.x, v.y);
  }
  glEnd();
  EndDraw();
  PopMatrices();
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---- swap chains ----------------------------------------------------------

SwapChain::SwapChain(Device* device, const PresentParameters& parameters)
    : FDevice(device),
      FParameters(parameters),
      FBackBuffer(parameters.deviceWindow, parameters.backBufferWidth, parameters.backBufferHeight) {
  FDevice->AddDefaultPoolResource();
}

SwapChain::~SwapChain() {
  // The context must not stay bound to a window that may go next.
  if (glXGetCurrentDrawable() == FBackBuffer.FWindow) FDevice->SetRenderTarget(FDevice->GetBackBuffer());
  FDevice->RemoveDefaultPoolResource();
}

HRESULT SwapChain::Present() {
  if (!FDevice->FDisplay) return D3DERR_INVALIDCALL;
  // The interval belongs to the window, so it is set once, at the first Present, and not repeated
  // for each frame.
  if (!FIntervalSet) {
    FIntervalSet = true;
    SetSwapInterval(FDevice->FDisplay, FBackBuffer.FWindow, FParameters.presentationInterval);
  }
  glXSwapBuffers(static_cast<Display*>(FDevice->FDisplay), static_cast<GLXDrawable>(FBackBuffer.FWindow));
  return D3D_OK;
}

HRESULT Device::CreateAdditionalSwapChain(const PresentParameters& parameters, SwapChain** chain) {
  *chain = nullptr;
  if (!parameters.deviceWindow || parameters.backBufferWidth < 1 || parameters.backBufferHeight < 1 || !FDisplay)
    return D3DERR_INVALIDCALL;
  *chain = new SwapChain(this, parameters);
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(Surface* surface) {
  if (!surface || !surface->FWindow || !FDisplay || !FContext) return D3DERR_INVALIDCALL;
  // Switching drawables is costly and flushes the context, so it is skipped when window and
  // context are already the current ones.
  if (glXGetCurrentDrawable() != surface->FWindow || glXGetCurrentContext() != static_cast<GLXContext>(FContext)) {
    if (!glXMakeCurrent(static_cast<Display*>(FDisplay), static_cast<GLXDrawable>(surface->FWindow),
                        static_cast<GLXContext>(FContext)))
      return D3DERR_INVALIDCALL;
  }
  // Reached only when the surface's window is current, so a failed switch leaves the viewport as
  // it was.
  glViewport(0, 0, surface->FWidth, surface->FHeight);
  return D3D_OK;
}

}  // namespace platform::d3d9
