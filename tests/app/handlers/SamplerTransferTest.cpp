// "sampler.xml" through the real slot panels and pads, and a deck's loop sent
// to a pad through the send-loop drop-down.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppHandlerFixture.h"
#include "app/core/AppGlobals.h"
#include "app/handlers/ControlWiringRows.h"
#include "app/handlers/SamplerTransfer.h"
#include "app/core/SkinControlAccess.h"
#include "audio/ClickDeck.h"
#include "audio/players/CSamplerPlayer.h"
#include "common/XmlFile.h"
#include "skin/controls/CQVDropDownList.h"
#include "skin/panels/CQVSamplerSlotPanel.h"
#include "skin/loading/QVMainWindow.h"
#include "support/FfmpegTool.h"
#include "support/LogCapture.h"

namespace {

// Saves and loads the pads as XML and sends a deck's loop to a pad, then reads the result from the
// players. SetUp gives each pad a player and a slot panel; samples go in through the panel, and
// g_samplers shows what arrived. Pads count from 0 in the arrays but from 1 in the file and the
// drop-down, where item 0 is no pad. Tests clear a pad through its panel before a check that needs
// it empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is written out before a
// test loads the file.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class SamplerTransferTest : public hmtest::AppHandlerFixture {
 protected:
  void SetUp() override {
    AppHandlerFixture::SetUp();
    for (int pad = 0; pad < kSamplerCount; ++pad) {
      g_samplers[pad] = new CSamplerPlayer(pad);
      g_samplerSlotPanels[pad] = new CQVSamplerSlotPanel(FMain, pad * kSamplerPanelStride, 0);
    }
  }
  void TearDown() override {
    // Backwards from SetUp: the last pad goes first, and each panel before the player that was
    // made ahead of it.
    for (int pad = kSamplerCount - 1; pad >= 0; --pad) {
      delete g_samplerSlotPanels[pad];
      g_samplerSlotPanels[pad] = nullptr;
      delete g_samplers[pad];
      g_samplers[pad] = nullptr;
    }
    AppHandlerFixture::TearDown();
  }

  std::string WriteSong(const std::string& name) {
    const std::string path = FData / name;
    // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(hmtest::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", "-ac", "2", "-ar", "44100", path}));
    return path;
  }
};

TEST_F(SamplerTransferTest, FileRoundTripKeepsEachPadAndEscapesThePath) {
  const std::string song = WriteSong("drums & bass.wav");
  // The arguments after the path are volume, pitch, beats, autosync and loop, as the saved line
  // below shows.
  g_samplerSlotPanels[2]->LoadSample(wxString::FromUTF8(song), 90, 50, 4, 1, 0);
  ASSERT_TRUE(g_samplers[2]->IsLoaded());
  const std::string file = FData / "sampler.xml";
  SaveSamplerXml(wxString::FromUTF8(file));

  std::string escaped;
  AppendXmlEscaped(escaped, song.c_str());
  EXPECT_NE(escaped.find("&amp;"), std::string::npos);
  // Compares the whole file, so a line for one of the empty pads would fail too. Array position 2
  // is written as index 3.
  EXPECT_EQ(ReadAll(file), std::string(GetXmlFileStart()) + "<sampler version=\"100\">\n<sample index=\"3\" file=\"" +
                               escaped +
                               "\" beats=\"4\" autosync=\"1\" loop=\"0\" pitch=\"50\" volume=\"90\" />\n"
                               "</sampler>\n");

  g_samplerSlotPanels[2]->LoadSample(wxString(), 127, 0, 1, 0, 1);  // emptied: "error"
  ASSERT_FALSE(g_samplers[2]->IsLoaded());
  LoadSamplerXml(wxString::FromUTF8(file));
  ASSERT_TRUE(g_samplers[2]->IsLoaded());
  EXPECT_EQ(g_samplers[2]->GetFilePath(), wxString::FromUTF8(song));
  EXPECT_EQ(g_samplers[2]->GetBeats(), 4);
  EXPECT_EQ(g_samplers[2]->GetAutoSync(), 1);
  EXPECT_EQ(g_samplers[2]->GetLoop(), 0);
  EXPECT_EQ(g_samplerSlotPanels[2]->GetPitch(), 50);
  EXPECT_EQ(g_samplerSlotPanels[2]->GetVolume(), 90);
  for (int pad = 0; pad < kSamplerCount; ++pad)
    if (pad != 2) EXPECT_FALSE(g_samplers[pad]->IsLoaded()) << pad;
}

TEST_F(SamplerTransferTest, EmptyPadsWriteNoLineAndAFailedSaveIsLogged) {
  const std::string file = FData / "sampler.xml";
  SaveSamplerXml(wxString::FromUTF8(file));
  EXPECT_EQ(ReadAll(file), std::string(GetXmlFileStart()) + "<sampler version=\"100\">\n</sampler>\n");
  hmtest::LogCapture log;
  // The folder does not exist, so this save must fail; it has to be logged and leave the earlier
  // file alone.
  SaveSamplerXml(wxString::FromUTF8(FData / "missing/sampler.xml"));
  EXPECT_TRUE(log.Contains("sampler.xml"));
  EXPECT_EQ(ReadAll(file), std::string(GetXmlFileStart()) + "<sampler version=\"100\">\n</sampler>\n");
}

TEST_F(SamplerTransferTest, ReaderSkipsBadIndexesOtherElementsAndOtherRoots) {
  const std::string song = WriteSong("pad.wav");
  const std::string file = FData / "sampler.xml";
  const auto sample = [&song](const std::string& index) {
    return "<sample index=\"" + index + "\" file=\"" + song + "\" beats=\"2\" autosync=\"0\" loop=\"1\" pitch=\"0\" volume=\"100\" />\n";
  };
  // 0, 9 and x name no pad, since indexes run from 1 to 8. The valid entry stands last, so it
  // loads only if the reader goes on after the ones it skips.
  WriteText(file, std::string("<sampler version=\"100\">\n") + sample("0") + sample("9") + sample("x") +
                      "<other index=\"5\" file=\"" + song + "\" />\n" + sample("8") + "</sampler>\n");
  LoadSamplerXml(wxString::FromUTF8(file));
  for (int pad = 0; pad < kSamplerCount - 1; ++pad) EXPECT_FALSE(g_samplers[pad]->IsLoaded()) << pad;
  ASSERT_TRUE(g_samplers[7]->IsLoaded());
  EXPECT_EQ(g_samplers[7]->GetBeats(), 2);
  EXPECT_EQ(g_samplers[7]->GetLoop(), 1);

  // Another root, a broken file and no file load nothing.
  g_samplerSlotPanels[7]->LoadSample(wxString(), 127, 0, 1, 0, 1);
  WriteText(file, "<pads>\n" + sample("1") + "</pads>\n");
  LoadSamplerXml(wxString::FromUTF8(file));
  // The sample line is complete but the closing tag is missing: a broken file must load nothing,
  // not the part before the break.
  WriteText(file, "<sampler>\n" + sample("1"));
  LoadSamplerXml(wxString::FromUTF8(file));
  LoadSamplerXml(wxString::FromUTF8(FData / "none.xml"));
  for (int pad = 0; pad < kSamplerCount; ++pad) EXPECT_FALSE(g_samplers[pad]->IsLoaded()) << pad;
}

// The click deck's beat is 22,050 frames and each beat starts with a click.
TEST_F(SamplerTransferTest, LoopsShorterThanABeatAreRepeatedToFillOne) {
  g_decks[0] = decktest::ClickDeck(30, 120.0f).release();
  WireSamplerTransferRows(kWiringAfterLists);
  auto* list = FindSkinControlAs<CQVDropDownList>("dropdown_send_loop_to", 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 9);
  const struct {
    // A beat has 64 parts: 16 of them are 22,050 / 4 = 5,512 whole frames, repeated four times to
    // 22,048 for one beat. 128 parts are two beats, 44,100 frames, and need no repeat.
    int beats64, pad, length, beats;
  } cases[] = {{16, 3, 4 * 5512, 1}, {128, 5, 44100, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beats64);
    // 88,200 frames are four beats, so the loop begins on a click.
    g_decks[0]->JumpTo(88200.0);
    ASSERT_EQ(g_decks[0]->LoopNormal64ths(c.beats64), 1);
    list->SetSelection(c.pad, 1);
    EXPECT_EQ(list->GetSelection(), 0);
    CSamplerPlayer* pad = g_samplers[c.pad - 1];
    ASSERT_TRUE(pad->IsLoaded());
    EXPECT_EQ(pad->GetLength(), c.length);
    EXPECT_EQ(pad->GetBeats(), c.beats);
    EXPECT_EQ(pad->GetLoop(), 1);
    EXPECT_EQ(g_samplerSlotPanels[c.pad - 1]->GetVolume(), 102);
    // Every copy of the loop starts with its click.
    std::vector<float> out(2 * static_cast<std::size_t>(c.length));
    pad->SetRate(1.0);
    pad->Play(1);
    pad->Render(out.data(), c.length - 1);
    int clicks = 0;
    // A click counts where the left sample rises above 0.1, or is already above it at frame 0.
    // Expected are 64 / 16 = 4 copies of the short loop and 128 / 64 = 2 beats in the long one.
    for (int k = 0; k + 1 < c.length; ++k)
      if (out[2 * k] > 0.1f && (k == 0 || out[2 * (k - 1)] < 0.1f)) ++clicks;
    EXPECT_EQ(clicks, c.beats64 < 64 ? 64 / c.beats64 : c.beats64 / 64);
    g_decks[0]->LoopNormal64ths(c.beats64);  // off again
  }
  // Item 0, and a deck without a loop, send nothing.
  g_samplerSlotPanels[0]->LoadSample(wxString(), 127, 0, 1, 0, 1);
  OnSendLoopToChange(0, -1, 0);
  OnSendLoopToChange(1, -1, 0);
  EXPECT_FALSE(g_samplers[0]->IsLoaded());
}

}  // namespace
