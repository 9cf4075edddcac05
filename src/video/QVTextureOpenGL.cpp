/*
 * Uploads pictures into an OpenGL texture and draws them as quads with fixed-function matrices,
 * optionally through a GLSL fragment program. An upload goes through initWithOrRefreshData, which
 * keeps the storage while size and format stay the same and otherwise has CreateStorage build it
 * anew. Whole-picture draws go through BindForDraw, BindProgram and DrawQuad, and pixel-rectangle
 * draws through PixelRectCoords and BindForDraw. Drawing into the texture needs initDrawToTexture
 * first, then a drawToTexture(1) and drawToTexture(0) pair around the drawing. Draws share GL
 * state, so they put the program, blending and magnification back for the next one.
 */
#include "video/QVTextureOpenGL.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/DebugLog.h"
#include "video/VideoGLSupport.h"

namespace {

// The full view of the 45-degree, 16:9 projection at depth -2.
constexpr float kViewHalfWidth = 1.4737778f;
// Half the view height at depth 2 is 2 * tan(22.5 degrees) = 0.8284, rounded up here so that a
// full quad leaves no gap at the edge; the half width is 0.829 * 16 / 9 = 1.47378.
constexpr float kViewHalfHeight = 0.829f;

// Passes the vertex colour and texture coordinate set 0 on; the position
// comes from the fixed-function transform.
const char kDefaultVertexShader[] =
    "void main() {\n"
    "  gl_FrontColor = gl_Color;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_Position = ftransform();\n"
    "}\n";

// Masked drawing: the picture's alpha times the smaller of each mask's
// alpha and its mean colour.
const char kMaskVertexShader[] =
    "void main() {\n"
    "  gl_FrontColor = gl_Color;\n"
    "  gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "  gl_TexCoord[1] = gl_MultiTexCoord1;\n"
    "  gl_TexCoord[2] = gl_MultiTexCoord2;\n"
    "  gl_Position = ftransform();\n"
    "}\n";
// An opaque mask texel of (0.9, 0.6, 0.3) has the mean 0.6 and lets 60 % of the picture's alpha
// through; with a mask alpha of 0.25 it would be 25 %. The second mask can only lower the result,
// since the smaller value wins.
const char kMaskFragmentShader[] =
    "uniform sampler2D texture;\n"
    "uniform sampler2D textureMask;\n"
    "uniform sampler2D textureMask2;\n"
    "uniform float useMask2;\n"
    "float maskOf(vec4 m) { return min(m.a, (m.r + m.g + m.b) / 3.0); }\n"
    "void main() {\n"
    "  vec4 c = texture2D(texture, gl_TexCoord[0].st);\n"
    "  float m = maskOf(texture2D(textureMask, gl_TexCoord[1].st));\n"
    "  if (useMask2 > 0.5) m = min(m, maskOf(texture2D(textureMask2, gl_TexCoord[2].st)));\n"
    "  gl_FragColor = vec4(c.rgb, c.a * m);\n"
    "}\n";

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length counts the terminating zero and is 0 when there is no log, so one byte is
  // the least that gives GL somewhere to write.
  std::string log(length > 0 ? static_cast<size_t>(length) : 1, '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  // Going through c_str() ends the returned string at the first zero and so drops the terminator
  // from its length.
  return log.c_str();
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(length > 0 ? static_cast<size_t>(length) : 1, '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.c_str();
}

// A compiled shader, or 0 after logging the compiler's message.
GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  if (!shader) return 0;
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  DebugLog("shaderCompileFromFile(): Unable to compile %s\n", ShaderLog(shader).c_str());
  glDeleteShader(shader);
  return 0;
}

// A linked program of the two sources, or 0 after logging why not.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource);
  // The fragment shader is compiled only after the vertex shader succeeded, so on failure the
  // vertex shader is the only one that can be left to delete.
  const GLuint fragment = vertex ? CompileShader(GL_FRAGMENT_SHADER, fragmentSource) : 0;
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // The program keeps what it needs of the shaders.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    DebugLog("sceneInit(): Program linking failed: %s\n", ProgramLog(program).c_str());
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Model-view: about (centreX, centreY), rotated (degrees), then scaled;
// popped by the caller.
void PushRectTransform(float centreX, float centreY, float scaleX, float scaleY, float rotation) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // GL applies the last call first: the corners are scaled, then rotated, then moved. The
  // rectangle therefore turns about its own centre, provided its corners are given relative to (0,
  // 0).
  glTranslatef(centreX, centreY, 0.0f);
  glRotatef(rotation, 0.0f, 0.0f, 1.0f);
  glScalef(scaleX, scaleY, 1.0f);
}

// Acts on the texture bound to the active unit, so the texture must be bound before the call.
// Draws switch to nearest for their own quad only and go back to linear afterwards.
void SetMagnification(int nearest) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
}

// Leaves the model-view matrix selected; drawToTexture relies on this when it loads the identity
// right after.
void SetPerspective(double nearPlane) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, 16.0 / 9.0, nearPlane, 100.0);
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

// Whether buffer objects exist is asked once here; the answer then decides the storage layout, the
// upload path and whether the texture can be a render target.
QVTextureOpenGL::QVTextureOpenGL(int dynamic) : QVTexture(dynamic), FBufferObjects(HasBufferObjects()) {}

// The programs do not depend on the picture's size, so they outlive ReleaseStorage and go only
// here.
QVTextureOpenGL::~QVTextureOpenGL() {
  ReleaseStorage();
  if (FProgram) glDeleteProgram(FProgram);
  if (FMaskProgram) glDeleteProgram(FMaskProgram);
}

// Each name is zeroed once deleted, so a second call does nothing. The framebuffer goes too,
// because it is attached to the texture: after a change of size, drawToTexture refuses until
// initDrawToTexture has run again.
void QVTextureOpenGL::ReleaseStorage() {
  if (FFramebuffer) glDeleteFramebuffers(1, &FFramebuffer);
  FFramebuffer = 0;
  if (FPixelBuffer) glDeleteBuffers(1, &FPixelBuffer);
  FPixelBuffer = 0;
  if (FTexture) glDeleteTextures(1, &FTexture);
  FTexture = 0;
}

// Works from FWidth, FHeight and FFormatCode, which the caller sets first. On failure nothing
// stays allocated and 0 is returned.
int QVTextureOpenGL::CreateStorage() {
  const int bytes = TextureFormatBytes(FFormatCode);
  // 16-bit pictures have no layout both sides agree on; reading them as
  // 32-bit would run past the caller's buffer.
  if (bytes != 3 && bytes != 4) {
    DebugLog("error: initWithOrRefreshData: unsupported format code %d", FFormatCode);
    return 0;
  }
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (FWidth < 1 || FHeight < 1 || FWidth > maxSize || FHeight > maxSize) {
    DebugLog("error: initWithOrRefreshData: picture size %d x %d not possible", FWidth, FHeight);
    return 0;
  }
  if (FBufferObjects) {
    FTextureWidth = FWidth;
    FTextureHeight = FHeight;
  } else {
    // Without buffer objects the storage is a square sized from the longer side, so the picture
    // may fill only part of it; the draws scale their texture coordinates to match.
    FTextureWidth = FTextureHeight = NextPowerOfTwo(FWidth > FHeight ? FWidth : FHeight);
  }
  // Clears errors left by earlier calls, so that the check at the end sees only what this
  // allocation raised.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &FTexture);
  glBindTexture(GL_TEXTURE_2D, FTexture);
  // GL's default minifying filter expects mipmaps. None are made here, so without this line the
  // texture would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering at one edge from mixing in texels of the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The null pointer reserves the storage without filling it; its contents are undefined until the
  // first upload.
  glTexImage2D(GL_TEXTURE_2D, 0, bytes == 3 ? GL_RGB8 : GL_RGBA8, FTextureWidth, FTextureHeight, 0,
               bytes == 3 ? GL_BGR : GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  if (FBufferObjects) {
    glGenBuffers(1, &FPixelBuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, FPixelBuffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(FWidth) * FHeight * bytes, nullptr,
                 FDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // While an unpack buffer is bound, GL takes pixel pointers as offsets into it, so a later
    // upload from plain memory would go wrong if it stayed bound.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  if (glGetError() != GL_NO_ERROR) {
    DebugLog("error: initWithOrRefreshData: can not create the texture storage (%d x %d)", FTextureWidth,
             FTextureHeight);
    ReleaseStorage();
    return 0;
  }
  ++FStorageCreations;
  return 1;
}

// Makes the storage when needed, then copies the picture into it. Null pixels only make the
// storage and still return 1. Otherwise the caller's buffer must hold width * height * 3 or 4
// bytes, with no padding between rows.
int QVTextureOpenGL::initWithOrRefreshData(const void* pixels, int width, int height, int formatCode, int) {
  if (width != FWidth || height != FHeight || formatCode != FFormatCode || !FTexture) {
    ReleaseStorage();
    FWidth = width;
    FHeight = height;
    FFormatCode = formatCode;
    if (!CreateStorage()) {
      // The size of -1 makes the draws refuse this texture and makes the next valid request
      // differ, so the storage is tried again.
      FWidth = FHeight = FTextureWidth = FTextureHeight = -1;
      return 0;
    }
  }
  if (!FTexture) return 0;
  if (!pixels) return 1;
  const int bytes = TextureFormatBytes(FFormatCode);
  const GLenum format = bytes == 3 ? GL_BGR : GL_BGRA;
  // Rows of 24-bit pictures are not 4-byte multiples: unpack them tightly.
  GLint oldAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
  // A 24-bit row of 5 pixels has 15 bytes; with an alignment of 4, GL would step 16 bytes per row
  // and skew the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, FTexture);
  if (FPixelBuffer) {
    const GLsizeiptr size = static_cast<GLsizeiptr>(FWidth) * FHeight * bytes;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, FPixelBuffer);
    // Orphaning the old contents lets the driver keep drawing from them.
    glBufferData(GL_PIXEL_UNPACK_BUFFER, size, nullptr, FDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBufferSubData(GL_PIXEL_UNPACK_BUFFER, 0, size, pixels);
    // With the buffer bound, the null pointer means offset 0 in it, not missing data.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FWidth, FHeight, format, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, FWidth, FHeight, format, GL_UNSIGNED_BYTE, pixels);
  }
  // The alignment is context-wide state, so other uploads would be affected if it stayed at 1.
  glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
  return 1;
}

// Turns the texture into a render target of the given size. A matching target is kept with its
// contents, so repeated calls are cheap; without buffer objects there is no target and the result
// is 0.
int QVTextureOpenGL::initDrawToTexture(int width, int height, int formatCode) {
  if (width == FWidth && height == FHeight && formatCode == FFormatCode && FFramebuffer) return 1;
  if (!FBufferObjects) return 0;
  // The current bindings are noted so that making the target does not redirect the caller's own
  // drawing.
  GLint framebuffer = 0, renderbuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  if (width < 1 || height < 1) return 0;
  // Four bytes per pixel are enough for both accepted formats. The zeros give the new target
  // defined contents before anything is drawn into it.
  const std::vector<unsigned char> zeros(static_cast<size_t>(width) * height * 4, 0);
  const int bytes = TextureFormatBytes(formatCode);
  if (bytes != 3 && bytes != 4) return 0;
  // The texture has to come before the framebuffer: new storage deletes the old framebuffer, and
  // the attachment below needs the final texture name.
  if (!initWithOrRefreshData(zeros.data(), width, height, formatCode, 1)) return 0;
  if (FFramebuffer) glDeleteFramebuffers(1, &FFramebuffer);
  glGenFramebuffers(1, &FFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, FTexture, 0);
  int result = 1;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    DebugLog("Could not attach texture to framebuffer");
    // A target nothing can be drawn into is no target.
    glDeleteFramebuffers(1, &FFramebuffer);
    FFramebuffer = 0;
    result = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  return result;
}

// A nonzero begin redirects drawing into the texture, zero ends it. The calls must be paired and
// not nested on one texture, because there is one saved framebuffer and the model-view matrix is
// pushed in one call and popped in the other.
int QVTextureOpenGL::drawToTexture(int begin) {
  if (!FFramebuffer) return 0;
  if (begin) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &FSavedFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
    // The viewport covers exactly the texture, so a full-view quad fills the target whatever its
    // size.
    glViewport(0, 0, FWidth, FHeight);
    SetPerspective(0.1);
    glLoadIdentity();
    // Quads are drawn at z = 0; moving them to depth -2 puts them where the half width and half
    // height constants span the view.
    glTranslatef(0.0f, 0.0f, -2.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return 1;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(FSavedFramebuffer));
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glViewport(0, 0, 400, 225);
  SetPerspective(1.0);
  return 1;
}

// Only stores the text, so no GL call is made here; the next draw that uses the program compiles
// it.
int QVTextureOpenGL::SetProgramSource(const char* source, const char*) {
  // The buffer has one byte more than the limit, so a source of exactly the maximum length still
  // fits with its terminator. A refused source leaves the earlier one in force.
  if (!source || std::strlen(source) > static_cast<size_t>(kTextureProgramSourceMax)) return 0;
  std::strcpy(FProgramSource, source);
  FSourcePending = 1;
  return 1;
}

void QVTextureOpenGL::CompilePendingProgram() {
  if (!FSourcePending) return;
  // Cleared before compiling, so a source that fails is tried and logged once instead of at every
  // draw.
  FSourcePending = 0;
  if (FProgram) glDeleteProgram(FProgram);
  // The old program is gone even if the new one fails; drawing then goes on without a program.
  FProgram = 0;
  FMixLocation = FDeltaTimeLocation = FTotalTimeLocation = FTextureLocation = -1;
  if (!HasShaderPrograms()) return;
  const GLuint program = LinkProgram(kDefaultVertexShader, FProgramSource);
  if (!program) return;
  FProgram = program;
  FMixLocation = glGetUniformLocation(program, "mix");
  FDeltaTimeLocation = glGetUniformLocation(program, "deltaTime");
  FTotalTimeLocation = glGetUniformLocation(program, "totalTime");
  FTextureLocation = glGetUniformLocation(program, "texture");
}

void QVTextureOpenGL::BindProgram() {
  CompilePendingProgram();
  if (!FProgram) return;
  // Uniform calls act on the program in use, so this has to come before them.
  glUseProgram(FProgram);
  glUniform1f(glGetUniformLocation(FProgram, "mix"), FMix);
  // A location is -1 when the program has no active uniform of that name, so a source need not
  // declare the times.
  if (FDeltaTimeLocation >= 0) glUniform1f(FDeltaTimeLocation, FDeltaTime);
  if (FTotalTimeLocation >= 0) glUniform1f(FTotalTimeLocation, FTotalTime);
  // Sampler value 0 means texture unit 0, where BindForDraw binds the picture.
  if (FTextureLocation >= 0) glUniform1i(FTextureLocation, 0);
}

void QVTextureOpenGL::DrawQuad(float left, float top, float right, float bottom, float u1, float v1, int flip) {
  // Row 0 of the picture is at the top; drawing into a framebuffer object
  // turns it over.
  const float vTop = flip ? v1 : 0.0f;
  const float vBottom = flip ? 0.0f : v1;
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, vTop);
  glVertex3f(left, top, 0.0f);
  glTexCoord2f(u1, vTop);
  glVertex3f(right, top, 0.0f);
  glTexCoord2f(u1, vBottom);
  glVertex3f(right, bottom, 0.0f);
  glTexCoord2f(0.0f, vBottom);
  glVertex3f(left, bottom, 0.0f);
  glEnd();
}

void QVTextureOpenGL::BindForDraw(float* u1, float* v1) {
  *u1 = static_cast<float>(FWidth) / static_cast<float>(FTextureWidth);
  *v1 = static_cast<float>(FHeight) / static_cast<float>(FTextureHeight);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  // The masked draw arrives here with unit 1 active; selecting unit 0 keeps its mask binding from
  // being overwritten.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, FTexture);
  if (FNearestFilter) SetMagnification(1);
}

// Mode 0 fills the view and adds the picture, weighted by its alpha, to what is there. Mode 1
// draws a deck's thumbnail without the program and at a fixed opacity of 0.8. Other modes draw
// nothing and still return 1.
int QVTextureOpenGL::draw(int mode, int deck, float alpha, int flip) {
  if (!FTexture || FWidth < 1 || FHeight < 1) return 0;
  if (mode != 0 && mode != 1) return 1;
  float u1 = 1.0f, v1 = 1.0f;
  BindForDraw(&u1, &v1);
  if (mode == 0) {
    BindProgram();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, alpha);
    DrawQuad(-kViewHalfWidth, kViewHalfHeight, kViewHalfWidth, -kViewHalfHeight, u1, v1, flip);
    // Left in use, the program would also apply to later fixed-function drawing.
    if (FProgram) glUseProgram(0);
  } else {
    // Shares of the view width: deck 0 takes 6 % to 43.5 %, the other deck 56.5 % to 94 %. For
    // deck 0, x runs from -1.297 to -0.192, a width of 1.105 against a height of 0.622, which is
    // again 16:9.
    const float from = deck == 0 ? 0.06f : 0.565f;
    const float to = deck == 0 ? 0.435f : 0.94f;
    // Flipping mirrors the rectangle about the view's centre line, which already turns the picture
    // over; DrawQuad therefore gets flip 0.
    const float sign = flip ? -1.0f : 1.0f;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1.0f, 1.0f, 1.0f, 0.8f);
    DrawQuad(2.9475555f * from - kViewHalfWidth, sign * -0.107769996f, 2.9475555f * to - kViewHalfWidth,
             sign * -0.72952f, u1, v1, 0);
  }
  if (FNearestFilter) SetMagnification(0);
  return 1;
}

int QVTextureOpenGL::draw(float x, float y, float scaleX, float scaleY, float rotation, float alpha, int flip) {
  if (!FTexture || FWidth < 1 || FHeight < 1) return 0;
  float u1 = 1.0f, v1 = 1.0f;
  BindForDraw(&u1, &v1);
  BindProgram();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // x and y count in half views from the centre: x = 1 puts the picture's centre on the right
  // edge, y = 1 on the top edge. The identity loaded before makes this independent of the caller's
  // matrix.
  glTranslatef(kViewHalfWidth * x, kViewHalfHeight * y, -2.0f);
  glRotatef(rotation, 0.0f, 0.0f, 1.0f);
  glScalef(scaleX, scaleY, 1.0f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glColor4f(1.0f, 1.0f, 1.0f, alpha);
  DrawQuad(-kViewHalfWidth, kViewHalfHeight, kViewHalfWidth, -kViewHalfHeight, u1, v1, flip);
  glPopMatrix();
  if (FProgram) glUseProgram(0);
  if (FNearestFilter) SetMagnification(0);
  return 1;
}

// Divides by the storage size, not the picture size, so it also holds for padded storage: srcX 64
// and width 128 in a 512-wide texture give 0.125 and 0.375.
void QVTextureOpenGL::PixelRectCoords(int srcX, int srcY, int width, int height, float* u0, float* v0, float* u1,
                                      float* v1) const {
  *u0 = static_cast<float>(srcX) / static_cast<float>(FTextureWidth);
  *v0 = static_cast<float>(srcY) / static_cast<float>(FTextureHeight);
  *u1 = static_cast<float>(srcX + width) / static_cast<float>(FTextureWidth);
  *v1 = static_cast<float>(srcY + height) / static_cast<float>(FTextureHeight);
}

void QVTextureOpenGL::BindPixelRect(int srcX, int srcY, int width, int height, int blend, float* u0, float* v0,
                                    float* u1, float* v1) {
  PixelRectCoords(srcX, srcY, width, height, u0, v0, u1, v1);
  float unusedU, unusedV;
  BindForDraw(&unusedU, &unusedV);
  if (blend) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    // Must follow BindForDraw, which turns blending on. The callers turn it on again after their
    // quad.
    glDisable(GL_BLEND);
  }
}

// Here x and y are the top left corner before scaling and rotation, in the units of the caller's
// matrices. The picture's upper edge goes to the smaller y, so it stands upright where y grows
// downwards.
void QVTextureOpenGL::draw(int srcX, int srcY, int width, int height, float x, float y, int blend, float scaleX,
                           float scaleY, float rotation, float alpha) {
  if (!FTexture || width < 1 || height < 1) return;
  float u0, v0, u1, v1;
  BindPixelRect(srcX, srcY, width, height, blend, &u0, &v0, &u1, &v1);
  glColor4f(1.0f, 1.0f, 1.0f, blend ? alpha : 1.0f);
  // For x = 10 and width = 100 the centre is at 60 and the corners at -50 and 50, which gives 10
  // to 110 at scale 1.
  const float halfW = width / 2.0f, halfH = height / 2.0f;
  PushRectTransform(x + halfW, y + halfH, scaleX, scaleY, rotation);
  glBegin(GL_QUADS);
  glTexCoord2f(u0, v0);
  glVertex2f(-halfW, -halfH);
  glTexCoord2f(u1, v0);
  glVertex2f(halfW, -halfH);
  glTexCoord2f(u1, v1);
  glVertex2f(halfW, halfH);
  glTexCoord2f(u0, v1);
  glVertex2f(-halfW, halfH);
  glEnd();
  glPopMatrix();
  glEnable(GL_BLEND);
  if (FNearestFilter) SetMagnification(0);
}

void QVTextureOpenGL::draw(int srcX, int srcY, int width, int height, float x, float y, float destWidth,
                           float destHeight, int blend) {
  if (!FTexture || width < 1 || height < 1) return;
  // A negative size means the source size, set separately for each direction.
  if (destWidth < 0.0f) destWidth = static_cast<float>(width);
  if (destHeight < 0.0f) destHeight = static_cast<float>(height);
  float u0, v0, u1, v1;
  BindPixelRect(srcX, srcY, width, height, blend, &u0, &v0, &u1, &v1);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(u0, v0);
  glVertex2f(x, y);
  glTexCoord2f(u1, v0);
  glVertex2f(x + destWidth, y);
  glTexCoord2f(u1, v1);
  glVertex2f(x + destWidth, y + destHeight);
  glTexCoord2f(u0, v1);
  glVertex2f(x, y + destHeight);
  glEnd();
  glEnable(GL_BLEND);
  if (FNearestFilter) SetMagnification(0);
}

// Stays 0 without shader support, and the masked draw then draws nothing.
unsigned QVTextureOpenGL::MaskProgram() {
  if (!FMaskProgram && HasShaderPrograms()) FMaskProgram = LinkProgram(kMaskVertexShader, kMaskFragmentShader);
  return FMaskProgram;
}

void QVTextureOpenGL::draw(int srcX, int srcY, int width, int height, float x, float y, QVTexture* mask,
                           float maskX, float maskY, QVTexture* mask2, float mask2X, float mask2Y, float scaleX,
                           float scaleY, float rotation) {
  // The cast gives null for a null mask and for a texture of another kind. The first mask is
  // required; a second that comes out null counts as absent.
  auto* first = dynamic_cast<QVTextureOpenGL*>(mask);
  auto* second = dynamic_cast<QVTextureOpenGL*>(mask2);
  if (!FTexture || width < 1 || height < 1 || !first || !first->FTexture || (second && !second->FTexture)) return;
  const GLuint program = MaskProgram();
  if (!program) return;
  // Each picture is read over the same pixel rectangle size, from its own
  // corner.
  float c[4], m1[4], m2[4] = {0, 0, 0, 0};
  PixelRectCoords(srcX, srcY, width, height, &c[0], &c[1], &c[2], &c[3]);
  // Mask positions are cut to whole pixels, so 3.7 reads from pixel 3.
  first->PixelRectCoords(static_cast<int>(maskX), static_cast<int>(maskY), width, height, &m1[0], &m1[1], &m1[2],
                         &m1[3]);
  if (second)
    second->PixelRectCoords(static_cast<int>(mask2X), static_cast<int>(mask2Y), width, height, &m2[0], &m2[1],
                            &m2[2], &m2[3]);
  glActiveTexture(GL_TEXTURE2);
  // Without a second mask, unit 2 gets the first one so that its sampler has a valid texture;
  // useMask2 at 0 keeps the shader from using it.
  glBindTexture(GL_TEXTURE_2D, second ? second->FTexture : first->FTexture);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, first->FTexture);
  float unusedU, unusedV;
  BindForDraw(&unusedU, &unusedV);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "texture"), 0);
  glUniform1i(glGetUniformLocation(program, "textureMask"), 1);
  glUniform1i(glGetUniformLocation(program, "textureMask2"), 2);
  glUniform1f(glGetUniformLocation(program, "useMask2"), second ? 1.0f : 0.0f);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  const float halfW = width / 2.0f, halfH = height / 2.0f;
  PushRectTransform(x + halfW, y + halfH, scaleX, scaleY, rotation);
  const float corners[4][2] = {{-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
  // Indices into the {u0, v0, u1, v1} arrays, in the order of the corners above: corner 1 takes
  // entries 2 and 1, which are u1 and v0.
  const int us[4] = {0, 2, 2, 0}, vs[4] = {1, 1, 3, 3};
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glMultiTexCoord2f(GL_TEXTURE0, c[us[i]], c[vs[i]]);
    glMultiTexCoord2f(GL_TEXTURE1, m1[us[i]], m1[vs[i]]);
    glMultiTexCoord2f(GL_TEXTURE2, m2[us[i]], m2[vs[i]]);
    // The vertex call emits the corner with the coordinates set so far, so it has to come last.
    glVertex2f(corners[i][0], corners[i][1]);
  }
  glEnd();
  glPopMatrix();
  glUseProgram(0);
  if (FNearestFilter) SetMagnification(0);
}
