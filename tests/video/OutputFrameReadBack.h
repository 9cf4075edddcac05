#pragma once
// Draws one frame of the video output into an off-screen framebuffer with
// the output canvas's projection and reads it back (R, G, B, A rows from the
// bottom). Needs a current OpenGL context with GLEW loaded.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace hmtest {

class OutputFrameReadBack {
 public:
  OutputFrameReadBack(int width, int height) : FWidth(width), FHeight(height) {
    glGenFramebuffers(1, &FFramebuffer);
    glGenRenderbuffers(1, &FColour);
    glBindRenderbuffer(GL_RENDERBUFFER, FColour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, FColour);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  ~OutputFrameReadBack() {
    glDeleteFramebuffers(1, &FFramebuffer);
    glDeleteRenderbuffers(1, &FColour);
  }
  OutputFrameReadBack(const OutputFrameReadBack&) = delete;
  OutputFrameReadBack& operator=(const OutputFrameReadBack&) = delete;

  std::vector<uint8_t> Draw(const std::function<void()>& draw) {
    glBindFramebuffer(GL_FRAMEBUFFER, FFramebuffer);
    glViewport(0, 0, FWidth, FHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double top = 0.1 * std::tan(22.5 * M_PI / 180.0), right = top * FWidth / FHeight;
    glFrustum(-right, right, -top, top, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    std::vector<uint8_t> pixels(static_cast<size_t>(FWidth) * FHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FWidth, FHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
  }

 private:
  int FWidth, FHeight;
  GLuint FFramebuffer = 0, FColour = 0;
};

}  // namespace hmtest
