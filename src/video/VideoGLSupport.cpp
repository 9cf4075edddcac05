/*
 * Loads the OpenGL entry points through GLEW and records which groups of them exist. InitGlew
 * needs a current context; the getters return 0 until it has succeeded.
 */
#include "video/VideoGLSupport.h"

#include <GL/glew.h>

#include <atomic>

#include "common/DebugLog.h"

namespace {

// Written once by the render thread; atomics so a test thread that made its
// own context reads them without a race.
std::atomic<int> g_glewReady{0};
std::atomic<int> g_bufferObjects{0};
std::atomic<int> g_shaders{0};

}  // namespace

int InitGlew() {
  if (g_glewReady.load()) return 1;
  const GLenum result = glewInit();
  if (result != GLEW_OK) {
    DebugLog("Error: %s", reinterpret_cast<const char*>(glewGetErrorString(result)));
    return 0;
  }
  DebugLog("Status: Using GLEW %s", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));
  // GLEW leaves the pointer of an unsupported function null, so a group counts only when all its
  // tested pointers are set.
  const bool framebuffers = glGenFramebuffers && glBindFramebuffer && glFramebufferTexture2D &&
                            glCheckFramebufferStatus && glDeleteFramebuffers;
  const bool pixelBuffers = glGenBuffers && glBindBuffer && glBufferData && glDeleteBuffers;
  g_bufferObjects.store(framebuffers && pixelBuffers ? 1 : 0);
  g_shaders.store(glCreateShader && glCreateProgram && glLinkProgram && glUseProgram ? 1 : 0);
  // Stored last, so a thread that reads 1 here also sees both capability flags; after a failure it
  // stays 0 and the next call tries again.
  g_glewReady.store(1);
  return 1;
}

int IsGlewReady() { return g_glewReady.load(); }
int HasBufferObjects() { return g_bufferObjects.load(); }
int HasShaderPrograms() { return g_shaders.load(); }
