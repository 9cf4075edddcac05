#pragma once
// An OpenGL context for one X11 window, made and used on the render thread
// through that thread's own X connection: the toolkit's connection belongs
// to the GUI thread, and X window ids are the same on every connection.
//
// Threads: render thread only (a test's own thread in tests).
class QVGLXContext {
 public:
  QVGLXContext() = default;
  ~QVGLXContext() { Destroy(); }
  QVGLXContext(const QVGLXContext&) = delete;
  QVGLXContext& operator=(const QVGLXContext&) = delete;

  // A context for drawing into window on the X display displayName (null:
  // $DISPLAY). With shareWith its connection is used and its objects
  // (textures, programs) are shared. 0 with a log line on failure.
  int Create(const char* displayName, unsigned long window, QVGLXContext* shareWith);
  // Makes the context current on window (which may be another window of the
  // same visual, as after a reparent). 0 when it cannot.
  int MakeCurrent(unsigned long window);
  void SwapBuffers();
  // 1 waits for the display's vertical retrace on swap, 0 does not; drivers
  // without the extension ignore it.
  void SetSwapInterval(int interval);
  // Releases the context (and the connection when it owns it).
  void Destroy();
  int IsCreated() const { return FContext != nullptr; }

 private:
  void* FDisplay = nullptr;  // Display*
  int FOwnsDisplay = 0;
  void* FContext = nullptr;  // GLXContext
  unsigned long FWindow = 0;
};
