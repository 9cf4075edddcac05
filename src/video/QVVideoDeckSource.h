#pragma once
// What the frame composition takes from the picture source of each of decks
// A and B: its current picture in a frame texture, a render target of the
// picture's size, and the upload of the picture due now. The program's
// sources are the decks' source renderers (CVideoSourceRenderer); tests
// install their own.
//
// Threads: every call comes from the render thread with the output's
// context current. SetVideoDeckSources runs on the GUI thread before the
// output window is built (the render thread's start publishes it).
class QVTexture;

class QVVideoDeckSource {
 public:
  virtual ~QVVideoDeckSource() = default;
  // Picks the picture nearest the deck position and uploads it into the
  // frame texture; makes the render target. Once per main-output frame.
  virtual void RenderToTexture() = 0;
  // Width of the deck's picture (-1 without a decoder or file); decks whose
  // width is 10 or less are left out of the frame.
  virtual int GetPictureWidth() = 0;
  // The textures, each null while missing.
  virtual QVTexture* GetFrameTexture() = 0;
  virtual QVTexture* GetRenderTarget() = 0;
};

class QVVideoDeckSources {
 public:
  virtual ~QVVideoDeckSources() = default;
  // Once the output's context exists / before it goes.
  virtual void Init(int useOpenGL) { (void)useOpenGL; }
  virtual void Deinit(int useOpenGL) { (void)useOpenGL; }
  // The source of deck 0 (A) or 1 (B); null while it has none.
  virtual QVVideoDeckSource* GetDeck(int deck) {
    (void)deck;
    return nullptr;
  }
};

// The installed sources, never null (the source renderers when none is set).
QVVideoDeckSources* GetVideoDeckSources();
// Installs sources (null: the source renderers); the caller keeps ownership.
void SetVideoDeckSources(QVVideoDeckSources* sources);
