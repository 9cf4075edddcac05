/*
 * Opens the default X display, takes the first framebuffer configuration with at least 8 bits per
 * channel, and makes a new context current on a pbuffer. An early return leaves FReady false, and
 * the destructor then releases only what was recorded.
 */
#include <GL/glew.h>
#include <GL/glx.h>

#include "OffscreenGLContext.h"

#include "video/VideoGLSupport.h"

namespace hmtest {

OffscreenGLContext::OffscreenGLContext(int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  FDisplay = display;
  if (!display) return;
  const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE, 8,
                            GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (!configs || count < 1) return;
  const int buffer[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
  FBuffer = glXCreatePbuffer(display, configs[0], buffer);
  GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
  FContext = context;
  XFree(configs);
  // GLEW looks up its functions through the current context, so InitGlew has to follow
  // glXMakeContextCurrent.
  if (context && FBuffer && glXMakeContextCurrent(display, FBuffer, FBuffer, context)) FReady = InitGlew() == 1;
}

OffscreenGLContext::~OffscreenGLContext() {
  auto* display = static_cast<Display*>(FDisplay);
  if (!display) return;
  // A context that is still current is only marked for deletion, so it is unbound first.
  glXMakeContextCurrent(display, None, None, nullptr);
  if (FContext) glXDestroyContext(display, static_cast<GLXContext>(FContext));
  if (FBuffer) glXDestroyPbuffer(display, FBuffer);
  XCloseDisplay(display);
}

}  // namespace hmtest
