// The command server in the started program: a local client's requests move
// the crossfader to deck A's side and play a file there, each carried out on
// the GUI thread once command event 128 arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/StartedProgramFixture.h"
#include "app/core/AppGlobals.h"
#include "app/core/SkinControlAccess.h"
#include "app/startup/HalvorsmereApp.h"
#include "audio/deck/SoundSource.h"
#include "channel/ChannelCoresValues.h"
#include "common/QVPreferences.h"
#include "skin/controls/CQVSlider.h"
#include "support/FfmpegTool.h"
#include "support/LoopbackPeer.h"

namespace {

using namespace std::chrono_literals;

class CommandServerProgramTest : public hmtest::StartedProgramFixture {
 protected:
  void TearDown() override {
    hmtest::StartedProgramFixture::TearDown();
    SetChannelCoresValues(TChannelCoresValues());
  }
  std::string Ask(const std::string& path) {
    return hmtest::RoundTrip(FPort, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  }
  int FPort = -1;
};

TEST_F(CommandServerProgramTest, LoopbackRequestPlaysAFileOnDeckA) {
  const std::string song = FMusic / "remote tone.wav";
  ASSERT_TRUE(hmtest::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20",
                                 "-ac", "2", "-c:a", "pcm_s16le", song}));
  FPort = hmtest::FreeLoopbackPort();
  TChannelCoresValues values;
  values.commandServerPort = FPort;
  values.mediaRoots = {FMusic.Path()};
  SetChannelCoresValues(values);
  ASSERT_NE(StartApplication(), nullptr);
  g_preferences->SetString("AudioDevice", "Null output (virtual)", 0, 0);
  auto* crossfader = FindSkinControlAs<CQVSlider>("crossfader", -1);
  ASSERT_NE(crossfader, nullptr);
  crossfader->SetValue(127, 1);

  // The server's worker starts listening within its period.
  std::string answer;
  ASSERT_TRUE(RunUntil([&] {
    answer = Ask("/mailslot?FunctionName=MixerControl&Cmd=Crossfader&Channel=Channel1&Value=0");
    return !answer.empty();
  }, 20s));
  EXPECT_NE(answer.find("OK (mixer control)"), std::string::npos) << answer;
  ASSERT_TRUE(RunUntil([&] { return crossfader->GetValue() == 0; }, 10s));

  answer = Ask("/playnow?file=" + FMusic.Path() + "/remote%20tone.wav");
  EXPECT_NE(answer.find("OK (playing file '"), std::string::npos) << answer;
  CSoundSource* deck = g_decks[0];
  EXPECT_TRUE(RunUntil([&] { return deck->IsPlaying() != 0; }, 30s)) << "deck A plays";
  EXPECT_EQ(deck->GetFilePath().utf8_string(), song);
  EXPECT_EQ(g_decks[1]->IsPlaying(), 0);

  // A file outside the media folders is refused and nothing changes.
  answer = Ask("/playnow?file=/etc/passwd");
  EXPECT_NE(answer.find("error"), std::string::npos);
}

}  // namespace
