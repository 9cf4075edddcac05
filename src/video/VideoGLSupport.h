#pragma once
// OpenGL extension entry points of the video output, loaded through GLEW
// once a context is current. Render thread only (tests: the thread that owns
// their context).

// Loads the entry points once: logs "Status: Using GLEW <version>" and
// returns 1, or logs "Error: <reason>" and returns 0 (then shaders and render
// targets stay unavailable).
int InitGlew();
// 1 once InitGlew succeeded.
int IsGlewReady();
// 1 when pixel-buffer and framebuffer objects can be used.
int HasBufferObjects();
// 1 when GLSL programs can be compiled.
int HasShaderPrograms();
