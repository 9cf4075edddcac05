#include "video/VideoSourceRenderer.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderVideo.h"
#include "support/CdgWriter.h"
#include "support/FfmpegTool.h"
#include "support/TempFolder.h"

namespace {

wxString Wx(const std::string& path) { return wxString::FromUTF8(path.c_str()); }

}  // namespace

// A deck's renderer hears the deck's decoder: the open and close reports set
// its picture slots up and free them, and deck positions ask for a refill of
// the picture ring only while CD+G graphics play.
TEST(VideoSourceRenderer, FollowsTheDecksDecoder) {
  hmtest::TempFolder folder;
  ASSERT_TRUE(hmtest::WriteCdg(folder / "k.cdg", 2.0));
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "libmp3lame", folder / "k.mp3"}));
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                                 "sine=d=2", "-c:v", "mpeg4", "-c:a", "libmp3lame", folder / "clip.mkv"}));
  CQVCodecChain deck(1);
  CVideoSourceRenderer renderer(1);
  ASSERT_NE(renderer.GetDecoder(), nullptr);
  EXPECT_EQ(renderer.GetDecoder()->FOwner.load(), &renderer);

  const struct {
    const char* file;
    int refillOnPosition;
  } cases[] = {{"k.mp3", 1}, {"clip.mkv", 0}};
  for (const auto& c : cases) {
    TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
    ASSERT_EQ(deck.Open(Wx(folder / c.file), &request, 0, 4096), 1) << c.file;
    EXPECT_EQ(renderer.PollDecoderState(), CDecoderVideo::kStateOpened) << c.file;
    EXPECT_EQ(renderer.HasPictureSlots(), 1);
    EXPECT_EQ(renderer.TakeRefillRequest(), 1);  // a new file fills the ring afresh
    EXPECT_EQ(renderer.PollDecoderState(), 0);   // reports are taken once
    deck.SyncPosition(44100, 0);
    EXPECT_EQ(renderer.TakeRefillRequest(), c.refillOnPosition) << c.file;
    deck.Close();
    EXPECT_EQ(renderer.PollDecoderState(), CDecoderVideo::kStateClosed) << c.file;
    EXPECT_EQ(renderer.HasPictureSlots(), 0);
  }
  // A file opened and closed again before the video thread looked leaves no slots.
  TQVAudioFormat request{44100, 2, 16, 16, 0, 0};
  ASSERT_EQ(deck.Open(Wx(folder / "clip.mkv"), &request, 0, 4096), 1);
  deck.Close();
  EXPECT_EQ(renderer.PollDecoderState(), CDecoderVideo::kStateOpened | CDecoderVideo::kStateClosed);
  EXPECT_EQ(renderer.HasPictureSlots(), 0);
}

TEST(VideoSourceRenderer, InstallsAndRemovesItself) {
  CVideoSourceRenderer nothing(3);  // no player with owner id 3
  EXPECT_EQ(nothing.GetDecoder(), nullptr);
  EXPECT_EQ(nothing.PollDecoderState(), 0);
  CVideoSourceRenderer::OnDecoderEvent(nullptr, 1.0f, 0);  // a decoder without owner

  CQVCodecChain deck(0);
  CDecoderVideo* decoder = GetVideoDecoder(0);
  {
    CVideoSourceRenderer renderer(0);
    EXPECT_EQ(decoder->FPositionCallback.load(), &CVideoSourceRenderer::OnDecoderEvent);
  }
  EXPECT_EQ(decoder->FOwner.load(), nullptr);
  EXPECT_EQ(decoder->FPositionCallback.load(), nullptr);
  deck.SyncPosition(44100, 0);  // nothing installed any more
}
