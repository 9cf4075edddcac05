/*
 * Exercises a mixer channel through its public calls, feeding it sources with known output and
 * checking the rendered samples or levels as well as the getters. Channels built with a source
 * have a table of built-in effects, while the master strip has no source and processes the
 * caller's buffer in place. Several settings take effect only in the next render, so the order of
 * setter, render and check matters in these tests. The channel list and the plug-in registry are
 * global: a test creates or fills them before use and clears them after its channels are gone.
 */
#include "audio/mixer/CQVMixerChannel.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "MixerTestSources.h"
#include "common/QVLockedList.h"
#include "effects/EffectAmplitudes.h"
#include "effects/EffectBitReducers.h"
#include "effects/EffectEqualizerIIR.h"
#include "effects/EffectFlangers.h"
#include "effects/EffectPhaser.h"
#include "effects/EffectPlateReverb.h"
#include "effects/EffectReverbs.h"
#include "effects/VSTTestSupport.h"
#include "support/WxTestApp.h"

using namespace mixtest;

namespace {

// Frames, not samples: a stereo block holds 8820 floats.
constexpr int kBlock = 4410;

// Renders blocks of kBlock frames; the last block stays in out.
void RenderBlocks(CQVMixerChannel& channel, std::vector<float>& out, int blocks) {
  // Cleared once only, since a channel with a source overwrites the buffer on each render.
  // Measuring the last block alone keeps the transition after a changed setting out of the result.
  out.assign(2 * kBlock, 0.0f);
  for (int i = 0; i < blocks; ++i) channel.Render(out.data(), kBlock);
}

}  // namespace

TEST(MixerChannel, SlotsHoldTheirEffectsAndTheListKnowsEveryChannel) {
  CreateMixerChannelList();
  // Declared outside the inner scope so that it outlives the channel that holds its address.
  SineSource source(440.0, 0.5);
  {
    CQVMixerChannel channel(&source, nullptr, 0);
    CQVMixerChannel master(nullptr, nullptr, 1);
    EXPECT_GE(g_mixerChannelList->IndexOf(&channel), 0);
    EXPECT_GE(g_mixerChannelList->IndexOf(&master), 0);

    // Pairs a slot with the exact class expected there. type_info cannot be copied, hence the
    // pointers, which stay valid because typeid objects live as long as the program.
    const std::vector<std::pair<int, const std::type_info*>> filled = {
        {0, &typeid(CEffectAmplitudes)}, {1, &typeid(CEffectAmplitudes)}, {2, &typeid(CEffectFlangers)},
        {3, &typeid(CEffectFlangers)},   {7, &typeid(CEffectFlangers)},   {8, &typeid(CEffectPlateReverb)},
        {9, &typeid(CEffectReverbs)},    {10, &typeid(CEffectPhaser)},    {11, &typeid(CEffectEqualizerIIR)},
        {15, &typeid(CEffectBitCrusher)}, {16, &typeid(CEffectBeatSplice)}};
    for (const auto& [slot, type] : filled) {
      // Must be a fatal check: typeid on a dereferenced null pointer throws std::bad_typeid.
      ASSERT_NE(channel.GetSlotEffect(slot), nullptr) << slot;
      EXPECT_EQ(typeid(*channel.GetSlotEffect(slot)), *type) << slot;
    }
    for (int slot : {12, 13, 14, 17, 24, 31}) EXPECT_EQ(channel.GetSlotEffect(slot), nullptr) << slot;
    for (int slot = 0; slot < kMixerChannelSlots; ++slot) {
      CEffect* effect = channel.GetSlotEffect(slot);
      if (!effect) continue;
      // Dry/wet effects start bypassed; the equaliser runs at full mix.
      EXPECT_EQ(effect->GetDryWet(), slot == kMixerChannelEqSlot ? 1.0f : 0.0f) << slot;
      EXPECT_EQ(effect->IsActive(), slot == kMixerChannelEqSlot ? 1 : 0) << slot;
      EXPECT_EQ(master.GetSlotEffect(slot), nullptr);
    }
    // Slot indexes outside the table and the master strip's empty slots do nothing.
    for (int slot : {-1, 32, 1000}) {
      EXPECT_EQ(channel.GetSlotEffect(slot), nullptr);
      // The setters run before the getters, so the zeros below show that nothing was stored for
      // such an index.
      channel.SetEffectMix(slot, 1.0f);
      channel.SetEffectOn(slot, 1, 0);
      EXPECT_EQ(channel.GetEffectMix(slot), 0.0f);
      EXPECT_EQ(channel.IsEffectOn(slot), 0);
    }
    // The master strip has no equaliser, so even after a kill GetEQ gives 0 and not the value that
    // marks a killed band.
    master.SetEQ(1, 6.0f);
    master.SetEQKill(1, 1);
    master.SetEffectOn(3, 1, 1);
    EXPECT_EQ(master.GetEQ(1), 0.0f);
    EXPECT_EQ(master.GetEQKill(1), 0);
    EXPECT_EQ(master.IsEffectOn(3), 0);
  }
  // Both channels were destroyed at the end of the scope and took themselves off the list, which
  // therefore has to exist for longer than they do.
  EXPECT_EQ(g_mixerChannelList->GetCount(), 0);
  DestroyMixerChannelList();
  EXPECT_EQ(g_mixerChannelList, nullptr);
}

// A 2 kHz tone lies in the mid band: kills, values and bands outside 1..3.
TEST(MixerChannel, EqualiserKillsAndValues) {
  SineSource source(2000.0, 0.5);
  CQVMixerChannel channel(&source, nullptr, 0);
  // Keeps the cutoff filter from colouring the measurement. With this setting and the equaliser
  // off, the last check finds the source's own level within 0.01 dB.
  channel.SetCutoffFilter(-1.0f, 0);
  std::vector<float> out;
  RenderBlocks(channel, out, 3);
  const double base = LeftRmsDb(out.data(), kBlock);
  // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354 or -9.03 dB. The tolerance is
  // 1 dB because the flat equaliser is still in the path.
  EXPECT_NEAR(base, 20 * std::log10(0.5 / std::sqrt(2.0)), 1.0);  // 0 dB in every band

  channel.SetEQKill(2, 1);
  channel.SetEQ(2, 6.0f);  // stored, not sent while the band is killed
  EXPECT_EQ(channel.GetEQ(2), kMixerChannelKilledGetDb);
  EXPECT_EQ(channel.GetEQKill(2), 1);
  RenderBlocks(channel, out, 2);
  EXPECT_LT(LeftRmsDb(out.data(), kBlock), base - 25.0);

  channel.SetEQKill(2, 0);
  // The 6 dB set during the kill reappear, so the band's value survives apart from its kill
  // switch.
  EXPECT_EQ(channel.GetEQ(2), 6.0f);
  RenderBlocks(channel, out, 2);
  EXPECT_NEAR(LeftRmsDb(out.data(), kBlock), base + 6.0, 1.0);

  // Band 1 lies below the tone: its 2.6 dB must leave the level measured further down within 1 dB
  // of base + 6.
  channel.SetEQ(1, 2.6f);
  EXPECT_FLOAT_EQ(channel.GetEQ(1), 2.6f);
  // If one of these indexes reached a real band, the -20 dB or the kill could show up in the level
  // measured after the loop.
  for (int band : {0, 4, -1}) {
    channel.SetEQ(band, -20.0f);
    channel.SetEQKill(band, 1);
    EXPECT_EQ(channel.GetEQ(band), 0.0f);
    EXPECT_EQ(channel.GetEQKill(band), 0);
  }
  RenderBlocks(channel, out, 2);
  EXPECT_NEAR(LeftRmsDb(out.data(), kBlock), base + 6.0, 1.0);

  // Without the equaliser the tone passes as the source made it.
  channel.DeactivateEQ();
  EXPECT_EQ(channel.IsEffectOn(kMixerChannelEqSlot), 0);
  RenderBlocks(channel, out, 1);
  EXPECT_NEAR(LeftRmsDb(out.data(), kBlock), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.01);
}

TEST(MixerChannel, SourceSwapBetweenRendersAndTheMasterStripInPlace) {
  ConstantSource a(0.25f, -0.5f), b(0.1f, 0.1f), c(-0.125f, 0.75f);
  a.bpm = 128.0f;
  c.bpm = 90.0f;
  c.length = 777;
  CQVMixerChannel channel(&a, nullptr, 0);
  channel.SetCutoffFilter(-1.0f, 0);
  channel.DeactivateEQ();
  // Filled with 9 so that a sample the render failed to write would stand out.
  std::vector<float> out(2 * 100, 9.0f);
  channel.Render(out.data(), 100);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[199], -0.5f);
  EXPECT_EQ(channel.GetBPM(), 128.0f);
  EXPECT_EQ(channel.GetSlotEffect(0)->GetSourceTempo(), 128.0f);

  channel.SetSource(&b);
  // SetSource only notes the new source. The swap waits for the next Render, so GetSource still
  // answers a, and b is replaced before it renders a single block.
  channel.SetSource(&c);  // the last one before a render wins
  EXPECT_EQ(channel.GetSource(), &a);
  // Preparing does not perform the swap either: the step still goes to a, the source in use until
  // Render runs.
  channel.PrepareRender(1);
  EXPECT_EQ(a.steps, std::vector<int>{1});
  channel.Render(out.data(), 100);
  EXPECT_EQ(out[0], -0.125f);
  EXPECT_EQ(out[1], 0.75f);
  EXPECT_EQ(b.renders, 0);
  // Effects built before the swap follow the new source's tempo.
  EXPECT_EQ(channel.GetSlotEffect(9)->GetSourceTempo(), 90.0f);
  EXPECT_EQ(channel.GetLength(), 777);
  // The channel has rendered 200 frames by now, but the position is that of the new source and
  // counts only its 100.
  EXPECT_EQ(channel.GetPosition(), 100);  // frames c rendered
  EXPECT_EQ(channel.GetRangeEndFrame(), -1);

  // Without a source the master strip keeps what the caller put there; its
  // effects follow the default tempo.
  CQVMixerChannel master(nullptr, nullptr, 1);
  EXPECT_EQ(master.GetBPM(), 0.0f);
  EXPECT_EQ(master.GetPosition(), 0);
  EXPECT_EQ(master.GetLength(), -1);
  // Unlike a channel with a source, the master strip must not clear or overwrite the buffer, so
  // the samples are compared exactly.
  std::vector<float> bus(2 * 5000, 0.3f);
  master.Render(bus.data(), 5000);
  for (float v : bus) ASSERT_EQ(v, 0.3f);
}

TEST(MixerChannel, SlotControls) {
  SineSource source(440.0, 0.5);
  CQVMixerChannel channel(&source, nullptr, 0);
  channel.SetEffectMix(3, 0.5f);
  EXPECT_EQ(channel.GetEffectMix(3), 0.5f);
  // Knob values from 0 to 1 map to parameters in thousandths, so 0.3 is stored as 300 and read
  // back as 0.3.
  channel.SetEffectMix(15, 0.3f);  // no dry/wet: the knob is parameter 0
  EXPECT_EQ(channel.GetSlotEffect(15)->GetParameter(0), 300);
  EXPECT_FLOAT_EQ(channel.GetEffectMix(15), 0.3f);

  // First and second knobs: which slots have them, and their parameter.
  const struct {
    int slot;
    int param1;  // parameter index or -1
    int param2;
    // Rows that leave this out get true; only slot 8 sets it to false. Its knobs are still turned,
    // but nothing is compared afterwards.
    bool readable = true;  // the plate reverb reads back only its preset
  } knobs[] = {{0, 1, -1}, {1, 1, -1}, {2, -1, -1}, {3, -1, -1}, {4, 1, 2},
               {5, -1, -1}, {6, -1, -1}, {7, 1, -1}, {8, 1, 2, false}, {9, 1, 2}, {10, 0, -1}};
  for (const auto& k : knobs) {
    CEffect* effect = channel.GetSlotEffect(k.slot);
    // Taken before the knobs move, so that parameters without a knob can be shown to stay as they
    // were.
    const int before[3] = {effect->GetParameter(0), effect->GetParameter(1), effect->GetParameter(2)};
    channel.SetEffectParam1(k.slot, 0.7f);
    channel.SetEffectParam2(k.slot, 0.6f);
    if (!k.readable) continue;
    for (int p = 0; p < 3; ++p) {
      // For slot 4 parameter 1 becomes 700 and 2 becomes 600. For slot 0 only parameter 1 changes
      // and 2 must equal its snapshot. Slot 10 is the one row whose first knob drives parameter 0.
      const int expected = p == k.param1 ? 700 : p == k.param2 ? 600 : before[p];
      if (p == 0 && k.param1 != 0) continue;  // parameter 0 is the mode there
      EXPECT_EQ(effect->GetParameter(p), expected) << k.slot << " " << p;
    }
    // A slot without the knob ignores the setter and reads back 0.
    EXPECT_FLOAT_EQ(channel.GetEffectParam1(k.slot), k.param1 < 0 ? 0.0f : 0.7f) << k.slot;
    EXPECT_FLOAT_EQ(channel.GetEffectParam2(k.slot), k.param2 < 0 ? 0.0f : 0.6f) << k.slot;
  }

  // With the mix, a dry/wet effect only gets its mix; the render activates it.
  channel.SetEffectOn(3, 1, 1);
  // The mix is 1 at once, yet the effect counts as on only after a render. Switching it off is
  // likewise checked after a render.
  EXPECT_EQ(channel.GetEffectMix(3), 1.0f);
  EXPECT_EQ(channel.IsEffectOn(3), 0);
  std::vector<float> out(2 * 441);
  channel.Render(out.data(), 441);
  EXPECT_EQ(channel.IsEffectOn(3), 1);
  channel.SetEffectOn(3, 0, 1);
  channel.Render(out.data(), 441);
  EXPECT_EQ(channel.IsEffectOn(3), 0);
  // The equaliser and the bit reducers ignore the mix.
  channel.DeactivateEQ();
  // Slot 11 was switched off just before, so reading 1 proves that this call did it, and without a
  // render in between, unlike slot 3.
  channel.SetEffectOn(11, 1, 1);
  EXPECT_EQ(channel.IsEffectOn(11), 1);
  channel.SetEffectOn(15, 1, 1);
  EXPECT_EQ(channel.IsEffectOn(15), 1);
  channel.SetEffectOn(15, 0, 0);
  EXPECT_EQ(channel.IsEffectOn(15), 0);
}

class MixerChannelPlugins : public hmtest::WxAppTest {};

TEST_F(MixerChannelPlugins, AddMoveAndRemoveEffects) {
  using namespace vsttest;
  const std::string first = PluginPath("gain_stereo");
  const std::string second = PluginPath("gain_v2399");
  TestPlugin keepFirst(first), keepSecond(second);
  RegisterOnly(first, "plug");
  ExtEffectEntry other;
  other.type = kEffectTypeVST;
  other.filename = second;
  other.name = "plug2";
  // Becomes entry 1, after "plug" at 0; the index passed to AddEffect below relies on this.
  AddExtEffect(other);

  CreateMixerChannelList();
  {
    CQVMixerChannel master(nullptr, nullptr, 1);
    // A dummy that is only compared, never followed. Finding null afterwards proves that a failed
    // AddEffect clears the output pointer.
    CEffect* effect = reinterpret_cast<CEffect*>(1);
    EXPECT_EQ(master.AddEffect(100, 0, "", "", -1, 1, 1.0f, 1, 0, 0, &effect), 0);
    EXPECT_EQ(effect, nullptr);
    effect = reinterpret_cast<CEffect*>(1);
    // With index -1 the entry is looked up by name and file, and both must match: "plug" exists
    // but belongs to the first file.
    EXPECT_EQ(master.AddEffect(kEffectTypeVST, -1, "plug", second, -1, 1, 1.0f, 1, 0, 0, &effect), 0);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(master.AddEffect(kEffectTypeVST, 5, "", "", -1, 1, 1.0f, 1, 0, 0, &effect), 0);

    CEffect* a = nullptr;
    CEffect* b = nullptr;
    ASSERT_EQ(master.AddEffect(kEffectTypeVST, -1, "plug", first, 7, 1, 1.0f, 1, 100, 100, &a), 1);
    ASSERT_EQ(master.AddEffect(kEffectTypeVST, 1, "", "", 7, 1, 1.0f, 1, 100, 100, &b), 1);
    EXPECT_EQ(a->FOwnerChannel, &master);
    EXPECT_EQ(a->FType, kEffectTypeVST);
    // The caller passed 7, but that is not what the effect keeps.
    EXPECT_EQ(a->FComponentId, -1);
    EXPECT_EQ(a->FName, "plug");
    EXPECT_EQ(b->FName, "plug2");
    EXPECT_EQ(b->FFilename, second);
    EXPECT_EQ(a->IsActive(), 1);

    // The master strip runs its added effects over the master bus in place.
    a->SetParameter(0, 250);  // gain 0.5
    std::vector<float> bus(2 * 64, 0.2f);
    master.Render(bus.data(), 64);
    // Both effects run in turn. Only a was changed, so 0.2 * 0.5 = 0.1 also means that b passes
    // the signal at unity gain. Index 127 is the right sample of the last of 64 frames.
    EXPECT_NEAR(bus[0], 0.1f, 1e-6);
    EXPECT_NEAR(bus[127], 0.1f, 1e-6);

    // An effect is named by pointer with index -1, or by index with a null pointer. A last
    // argument of 1 moves it towards the front and 0 towards the end.
    EXPECT_EQ(master.MoveEffect(b, -1, 1), 1);
    EXPECT_EQ(master.GetAddedEffect(0), b);
    EXPECT_EQ(master.GetAddedEffect(1), a);
    EXPECT_EQ(master.MoveEffect(nullptr, 1, 0), 1);  // already last: stays
    EXPECT_EQ(master.GetAddedEffect(1), a);
    IdleEffectEditors();

    EXPECT_EQ(master.RemoveEffect(a, -1), 1);
    EXPECT_EQ(master.GetAddedEffectCount(), 1);
    EXPECT_EQ(master.MoveEffect(b, -1, 0), 0);  // fewer than two
    // An address that is not among the added effects is refused, and the one remaining effect
    // stays for the next call to remove by index.
    EXPECT_EQ(master.RemoveEffect(reinterpret_cast<CEffect*>(&master), -1), 0);
    EXPECT_EQ(master.RemoveEffect(nullptr, 0), 1);
    EXPECT_EQ(master.GetAddedEffectCount(), 0);
    // One more for the destructor to delete.
    ASSERT_EQ(master.AddEffect(kEffectTypeVST, 0, "", "", -1, 0, 0.5f, 1, 0, 0, &a), 1);
    EXPECT_EQ(a->IsActive(), 0);
    EXPECT_EQ(a->GetDryWet(), 0.5f);
  }
  DestroyMixerChannelList();
  // Empties the global registry so that these entries do not reach later tests.
  ClearExtEffects();
}
