// The OpenGL textures on Mesa's software renderer (the test's X display):
// upload and storage reuse, tight 24-bit rows, render targets, programs
// compiled at the next draw (and the fallback when one does not compile),
// and deletion handed over from another thread.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "OffscreenGLContext.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/LogCapture.h"
#include "video/QVTextureOpenGL.h"

namespace {

// Each test gets its own GL context and selects the OpenGL engine for CreateTexture. The selection
// is not undone afterwards, so a test that needs another state has to set it itself.
class TextureOpenGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp at once, so no engine is selected when there is no context.
    if (!FContext.Ready()) GTEST_SKIP() << "no OpenGL on this display";
    SetTextureRenderingEngine(kTextureEngineOpenGL, nullptr);
  }

  // The texture's level 0 as stored (format BGRA or BGR, tight rows).
  static std::vector<unsigned char> ReadTexture(const QVTextureOpenGL& texture, int bytes) {
    // bytes must be 3 or 4: any value other than 3 reads four bytes per pixel. The size follows
    // the storage, which glGetTexImage copies whole.
    std::vector<unsigned char> pixels(static_cast<size_t>(texture.GetTextureWidth()) * texture.GetTextureHeight() *
                                      bytes);
    // A row of three 24-bit pixels is 9 bytes. With an alignment of 4 each row would start 12
    // bytes after the last, and four rows would need 45 bytes where the buffer has 36.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture.GetTextureName());
    glGetTexImage(GL_TEXTURE_2D, 0, bytes == 3 ? GL_BGR : GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // The centre pixel of a render target (B, G, R, A).
  static std::vector<unsigned char> TargetCentre(QVTextureOpenGL& target) {
    const std::vector<unsigned char> all = ReadTexture(target, 4);
    // The centre of the picture, found with the stride of the storage. For a 32 x 18 target stored
    // 32 wide this is row 9, column 16, at byte (9 * 32 + 16) * 4 = 1216.
    const size_t at = (static_cast<size_t>(target.GetHeight() / 2) * target.GetTextureWidth() + target.GetWidth() / 2) * 4;
    return {all[at], all[at + 1], all[at + 2], all[at + 3]};
  }

  static std::vector<unsigned char> Solid(int width, int height, unsigned char b, unsigned char g, unsigned char r) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {b, g, r, 255});
    return pixels;
  }

  hmtest::OffscreenGLContext FContext;
};

// A plain TEST without a GL context, as no texture gets made.
TEST(TextureFactory, NeedsTheRenderingEngineFirst) {
  hmtest::LogCapture log;
  // Set explicitly because an earlier test may have left an engine selected.
  SetTextureRenderingEngine(0, nullptr);
  EXPECT_EQ(CreateTexture(1), nullptr);
  EXPECT_TRUE(log.Contains("error creating texture: please set the rendering engine first"));
}

TEST(TextureFormats, BitsBytesAndPowersOfTwo) {
  // Codes 0 and 5 lie just outside the range 1 to 4 and must give 0 for both bits and bytes.
  const struct {
    int code, bits, bytes;
  } formats[] = {{1, 32, 4}, {2, 24, 3}, {3, 16, 2}, {4, 16, 2}, {0, 0, 0}, {5, 0, 0}};
  for (const auto& f : formats) {
    EXPECT_EQ(TextureFormatBits(f.code), f.bits) << f.code;
    EXPECT_EQ(TextureFormatBytes(f.code), f.bytes) << f.code;
  }
  EXPECT_EQ(NextPowerOfTwo(300), 512);
  // A value that is already a power of two stays as it is, and 0 gives 1, so the result can serve
  // as a texture size.
  EXPECT_EQ(NextPowerOfTwo(512), 512);
  EXPECT_EQ(NextPowerOfTwo(0), 1);
}

TEST_F(TextureOpenGLTest, UploadsIntoStorageKeptWhileTheSizeStays) {
  // made owns the texture; the cast pointer below is only a view of it and must not be deleted.
  std::unique_ptr<QVTexture> made(CreateTexture(1));
  auto* texture = dynamic_cast<QVTextureOpenGL*>(made.get());
  ASSERT_NE(texture, nullptr);
  // -1 marks a texture that has had no picture yet.
  EXPECT_EQ(texture->GetWidth(), -1);

  // Null pixels: storage only.
  ASSERT_EQ(texture->initWithOrRefreshData(nullptr, 5, 3, kTextureFormat32, 0), 1);
  EXPECT_EQ(texture->GetStorageCreations(), 1);
  EXPECT_EQ(texture->GetTextureWidth(), 5) << "picture-sized with buffer objects";

  std::vector<unsigned char> picture(5 * 3 * 4);
  // Over these 60 bytes the pattern repeats no value, so shifted rows or swapped channels cannot
  // compare as equal.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(i * 7 + 1);
  ASSERT_EQ(texture->initWithOrRefreshData(picture.data(), 5, 3, kTextureFormat32, 0), 1);
  EXPECT_EQ(ReadTexture(*texture, 4), picture);
  // Every byte changes, so that the second comparison cannot pass on the contents of the first
  // upload.
  for (auto& byte : picture) byte = static_cast<unsigned char>(255 - byte);
  ASSERT_EQ(texture->initWithOrRefreshData(picture.data(), 5, 3, kTextureFormat32, 0), 1);
  EXPECT_EQ(ReadTexture(*texture, 4), picture);
  EXPECT_EQ(texture->GetStorageCreations(), 1) << "same size and format: the storage is reused";

  // 3 x 5 needs the same 60 bytes as 5 x 3, yet the storage is made again: the shape counts, not
  // the amount of memory.
  ASSERT_EQ(texture->initWithOrRefreshData(picture.data(), 3, 5, kTextureFormat32, 0), 1);
  EXPECT_EQ(texture->GetStorageCreations(), 2);
  EXPECT_EQ(texture->GetWidth(), 3);

  // Pictures nobody can read safely are refused, not read past their end.
  hmtest::LogCapture log;
  EXPECT_EQ(texture->initWithOrRefreshData(picture.data(), 3, 5, 3, 0), 0);
  EXPECT_EQ(texture->initWithOrRefreshData(picture.data(), 0, 5, kTextureFormat32, 0), 0);
  // The 3 x 5 upload had succeeded, so this shows that a refused upload leaves the texture
  // undrawable instead of keeping the old picture.
  EXPECT_EQ(texture->draw(0, 0, 1.0f, 0), 0) << "no storage, nothing drawn";
}

TEST_F(TextureOpenGLTest, TwentyFourBitRowsUploadTightly) {
  // Rows of 3 x 3 bytes: with the default 4-byte unpack alignment every row
  // after the first would start 3 bytes late.
  std::vector<unsigned char> picture(3 * 4 * 3);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(10 + i);
  QVTextureOpenGL texture(0);
  ASSERT_EQ(texture.initWithOrRefreshData(picture.data(), 3, 4, kTextureFormat24, 0), 1);
  EXPECT_EQ(ReadTexture(texture, 3), picture);
  // Starts at 0 so that a query that writes nothing cannot pass for the expected 4.
  GLint alignment = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(alignment, 4) << "the context's own setting is restored";
}

TEST_F(TextureOpenGLTest, DrawsThroughItsProgramIntoARenderTarget) {
  QVTextureOpenGL target(0);
  ASSERT_EQ(target.initDrawToTexture(32, 18, kTextureFormat32), 1);
  // Kept to compare with the name after the second call: an equal size must not build a new
  // framebuffer.
  const unsigned framebuffer = target.GetFramebuffer();
  ASSERT_NE(framebuffer, 0u);
  ASSERT_EQ(target.initDrawToTexture(32, 18, kTextureFormat32), 1);
  EXPECT_EQ(target.GetFramebuffer(), framebuffer) << "same size: the target stays";

  QVTextureOpenGL picture(1);
  // Only green is set, while the program below writes that value to blue. The colour can therefore
  // reach the target's blue channel only through the program.
  const std::vector<unsigned char> green = Solid(8, 8, 0, 200, 0);
  ASSERT_EQ(picture.initWithOrRefreshData(green.data(), 8, 8, kTextureFormat32, 0), 1);
  ASSERT_EQ(picture.SetProgramSource("uniform sampler2D texture; uniform float mix;\n"
                                     "void main() { gl_FragColor = vec4(mix, 0.0, texture2D(texture, gl_TexCoord[0].st).g, 1.0); }",
                                     nullptr),
            1);
  // Setting the source only stores it, so it needs no draw in progress. The program name stays 0
  // until the draw below.
  EXPECT_EQ(picture.GetProgram(), 0u) << "compiled by the next draw, not before";
  picture.SetMix(0.5f);

  ASSERT_EQ(target.drawToTexture(1), 1);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(picture.draw(0, 0, 1.0f, 1), 1);
  ASSERT_EQ(target.drawToTexture(0), 1);
  EXPECT_NE(picture.GetProgram(), 0u);
  const std::vector<unsigned char> centre = TargetCentre(target);
  // 0.5 * 255 is 127.5, so 128 within rounding. The target's bytes are B, G, R, A, which puts red
  // at index 2.
  EXPECT_NEAR(centre[2], 128, 2) << "red = mix";
  EXPECT_NEAR(centre[0], 200, 2) << "blue = the picture's green, read through the sampler";

  // Modes other than 0 and 1 draw nothing and succeed.
  ASSERT_EQ(target.drawToTexture(1), 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(picture.draw(2, 0, 1.0f, 1), 1);
  ASSERT_EQ(target.drawToTexture(0), 1);
  // The clear left red at 0. Had mode 2 drawn anything with this program, red would be about 128
  // again.
  EXPECT_EQ(TargetCentre(target)[2], 0);
}

TEST_F(TextureOpenGLTest, AProgramThatDoesNotCompileIsLoggedAndLeftOut) {
  QVTextureOpenGL target(0);
  ASSERT_EQ(target.initDrawToTexture(16, 16, kTextureFormat32), 1);
  QVTextureOpenGL picture(1);
  const std::vector<unsigned char> red = Solid(4, 4, 0, 0, 220);
  ASSERT_EQ(picture.initWithOrRefreshData(red.data(), 4, 4, kTextureFormat32, 0), 1);
  ASSERT_EQ(picture.SetProgramSource("void main() { this is not glsl }", nullptr), 1);

  // Started before the draw because that is when the source is compiled and the error logged.
  hmtest::LogCapture log;
  ASSERT_EQ(target.drawToTexture(1), 1);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(picture.draw(0, 0, 1.0f, 1), 1);
  ASSERT_EQ(target.drawToTexture(0), 1);
  EXPECT_TRUE(log.Contains("shaderCompileFromFile(): Unable to compile"));
  // After the failed compilation the name is still 0, the same value as before the first draw, so
  // 0 alone does not tell the two cases apart.
  EXPECT_EQ(picture.GetProgram(), 0u);
  EXPECT_NEAR(TargetCentre(target)[2], 220, 2) << "drawn without a program: the picture itself";

  // Too long a source is refused and changes nothing.
  const std::string tooLong(kTextureProgramSourceMax + 1, ' ');
  EXPECT_EQ(picture.SetProgramSource(tooLong.c_str(), nullptr), 0);
}

// Pixel rectangles in a pixel projection: stretched into a rectangle, and
// through one or two masks.
TEST_F(TextureOpenGLTest, PixelRectanglesStretchAndTakeTheirMasks) {
  QVTextureOpenGL target(0);
  ASSERT_EQ(target.initDrawToTexture(16, 16, kTextureFormat32), 1);
  // Left half red, right half blue; the mask white on the left, black on
  // the right; the second mask mid grey.
  std::vector<unsigned char> halves, mask;
  // The halves and the mask are the same in each row, so the checks below do not depend on which
  // way up the target is stored.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      const bool left = column < 2;
      halves.insert(halves.end(), {static_cast<unsigned char>(left ? 0 : 255), 0,
                                   static_cast<unsigned char>(left ? 255 : 0), 255});
      const unsigned char white = left ? 255 : 0;
      mask.insert(mask.end(), {white, white, white, 255});
    }
  QVTextureOpenGL picture(0), first(0), second(0);
  ASSERT_EQ(picture.initWithOrRefreshData(halves.data(), 4, 4, kTextureFormat32, 0), 1);
  ASSERT_EQ(first.initWithOrRefreshData(mask.data(), 4, 4, kTextureFormat32, 0), 1);
  const std::vector<unsigned char> grey = Solid(4, 4, 128, 128, 128);
  ASSERT_EQ(second.initWithOrRefreshData(grey.data(), 4, 4, kTextureFormat32, 0), 1);

  // Pixel (column, row 8) of the target, as B, G, R.
  auto pixel = [&](int column) {
    const std::vector<unsigned char> all = ReadTexture(target, 4);
    const size_t at = (8 * static_cast<size_t>(target.GetTextureWidth()) + column) * 4;
    return std::vector<int>{all[at], all[at + 1], all[at + 2]};
  };
  // Runs one draw between the start and end of drawing into the target. The matrices are set after
  // the target is switched on, so whatever the switch does to them cannot affect the pixel
  // coordinates. A failed ASSERT leaves only this lambda.
  auto drawn = [&](const std::function<void()>& draw) {
    ASSERT_EQ(target.drawToTexture(1), 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 16, 16, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
    ASSERT_EQ(target.drawToTexture(0), 1);
  };

  // Nearest-pixel sampling keeps the red half out of the edge.
  picture.SetNearestFilter(1);
  drawn([&] { picture.draw(2, 0, 2, 4, 0.0f, 0.0f, 16.0f, 16.0f, 0); });
  // Each source column covers 8 target columns. The centre of target column 1 falls at source
  // position 2 + 1.5 / 8 = 2.19, left of the centre of source column 2, so linear sampling would
  // mix in about 31 % red from column 1.
  EXPECT_EQ(pixel(1), (std::vector<int>{255, 0, 0})) << "the blue half fills the target";
  EXPECT_EQ(pixel(14), (std::vector<int>{255, 0, 0}));
  // Back to linear for the mask draws. Their checked columns stay clear of the middle, where red
  // and blue meet.
  picture.SetNearestFilter(0);

  // A 4 x 4 rectangle scaled 4 times about its centre at (6, 6).
  drawn([&] { picture.draw(0, 0, 4, 4, 6.0f, 6.0f, &first, 0.0f, 0.0f, nullptr, 0.0f, 0.0f, 4.0f, 4.0f, 0.0f); });
  // The scaled rectangle spans 0 to 16, with 4 target columns for each source column. Column 3
  // samples at 3.5 / 4 = 0.88, between the centres of source columns 0 and 1, which are both red
  // and both white in the mask.
  EXPECT_EQ(pixel(3), (std::vector<int>{0, 0, 255})) << "white mask: the picture";
  EXPECT_EQ(pixel(12), (std::vector<int>{0, 0, 0})) << "black mask: nothing";
  drawn([&] { picture.draw(0, 0, 4, 4, 6.0f, 6.0f, &first, 0.0f, 0.0f, &second, 0.0f, 0.0f, 4.0f, 4.0f, 0.0f); });
  // The first mask is white here, so the grey one alone brings red from 255 down to 128.
  EXPECT_NEAR(pixel(3)[2], 128, 2) << "the smaller of the two masks";
}

TEST_F(TextureOpenGLTest, TexturesHandedOverAreDeletedOnTheContextsThread) {
  // A raw pointer, because HandOverForDeletion takes the texture over. After the thread has run,
  // this test must not use the pointer again.
  auto* texture = new QVTextureOpenGL(1);
  ASSERT_EQ(texture->initWithOrRefreshData(nullptr, 4, 4, kTextureFormat32, 0), 1);
  // The name is copied now, since the texture object will be gone when it is checked for the last
  // time.
  const GLuint name = texture->GetTextureName();
  ASSERT_TRUE(glIsTexture(name));
  std::thread other([texture] { HandOverForDeletion(texture); });
  // Joined first, so that the hand-over is complete before the checks below. A GL context is
  // current in one thread only, and here that is the test's own thread.
  other.join();
  EXPECT_TRUE(glIsTexture(name)) << "the other thread deleted nothing";
  // The result is the number of textures deleted by this call. The call at the end returns 0, so
  // the queue was emptied and nothing is deleted twice.
  EXPECT_EQ(DeleteHandedOverTextures(), 1);
  EXPECT_FALSE(glIsTexture(name));
  EXPECT_EQ(DeleteHandedOverTextures(), 0);
}

}  // namespace
