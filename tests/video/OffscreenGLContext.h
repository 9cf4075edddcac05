#pragma once
// An OpenGL context on an off-screen buffer of the test's X display, current
// on the thread that makes it; GLEW is loaded once it is. Ready() says
// whether the display offered one.
namespace hmtest {

class OffscreenGLContext {
 public:
  explicit OffscreenGLContext(int width = 64, int height = 64);
  ~OffscreenGLContext();
  OffscreenGLContext(const OffscreenGLContext&) = delete;
  OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

  bool Ready() const { return FReady; }

 private:
  void* FDisplay = nullptr;
  unsigned long FBuffer = 0;
  void* FContext = nullptr;
  bool FReady = false;
};

}  // namespace hmtest
