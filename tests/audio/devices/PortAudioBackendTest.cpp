/*
 * Checks how PortAudio devices become named, paired table rows, and how the stream callback moves
 * sound between a device and the engine. The device tests feed made-up device lists to the pairing
 * and table functions, then install such a list as the source of the process-wide table and query
 * that by index and by name. The processor tests need no sound hardware: they call
 * PortAudioStreamCallback directly, with a processor as its user pointer, and the processor calls
 * SineInput and SineOutput, which share a SineEngine. That engine records block sizes and received
 * samples, so the tests can judge slicing, resampling and continuity afterwards.
 */
#include "audio/devices/PortAudioBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/devices/PortAudioProcessor.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(PortAudioBackend, CardNameAndDigitalFlag) {
  const struct {
    const char* name;
    bool result;
    const char* card;
    bool digital;
  } cases[] = {
      {"Speakers (Realtek(R) Audio)", true, "Realtek(R) Audio", false},
      {"Digital Output (Card X)", true, "Card X", true},
      {"S/PDIF Out (Card X)", true, "Card X", true},
      {"OPTICAL (Y)", true, "Y", true},
      {"HDA Intel PCH: ALC892 Analog (hw:0,0)", true, "hw:0,0", false},
      {"Trailing (x) text", true, "x", false},
      {"No group", false, "", false},
      {"Empty ()", false, "", false},
      {"Digital without group", false, "", true},
      {"", false, "", false},
  };
  for (const auto& c : cases) {
    std::string card = "stale";
    // Both results start out wrong on purpose: the flag as the opposite of the expected one, the
    // card as leftover text. A call that fails without writing them is caught, since even "No
    // group" must clear the card and set the flag.
    bool digital = !c.digital;
    EXPECT_EQ(IsDigitalDeviceName(c.name, card, digital), c.result) << c.name;
    EXPECT_EQ(card, c.card) << c.name;
    EXPECT_EQ(digital, c.digital) << c.name;
  }
}

// The defaults describe an ALSA device at 48,000 Hz, so the list below spells out only what
// differs.
TQVPortAudioDeviceInfo Device(const std::string& name, int inputs, int outputs, double rate = 48000.0,
                              bool alsa = true) {
  TQVPortAudioDeviceInfo d;
  d.FName = name;
  d.FAlsa = alsa;
  d.FMaxInputChannels = inputs;
  d.FMaxOutputChannels = outputs;
  d.FDefaultSampleRate = rate;
  return d;
}

// A machine as PortAudio would list it.
std::vector<TQVPortAudioDeviceInfo> FakeMachine() {
  // Positions in this list are the device indexes that the tests expect, so inserting an entry in
  // the middle shifts the expected pairs and the table rows.
  return {
      Device("Speakers (Card X)", 0, 2),           // 0: analogue output -> 3
      Device("Digital Input (Card X)", 2, 0),      // 1
      Device("Digital Output (Card X)", 0, 2),     // 2: digital output -> 1, never 3
      Device("Microphone (Card X)", 2, 0, 44100),  // 3
      Device("Duplex (Card Y)", 4, 6, 44100),      // 4: itself
      Device("Lonely (Card Z)", 0, 2),             // 5: no input shares its card
      Device("Same Name", 0, 2),                   // 6: -> 7 by its name
      Device("Same Name", 1, 0),                   // 7
      Device("Headset (Card W)", 0, 2),            // 8: its card's input is another host API's
      Device("Headset Mic (Card W)", 1, 0, 48000, false),
      Device("OSS out", 0, 2, 48000, false),  // 10: not ALSA, not listed
  };
}

TEST(PortAudioBackend, PairsOutputsWithTheInputOfTheirCard) {
  const auto devices = FakeMachine();
  // Indexed by device. Card X has two inputs, and the digital flag decides between them: output 0
  // passes over input 1 and takes 3, while output 2 takes 1. The entries for the pure inputs 1, 3
  // and 7 are skipped by the loop.
  const int expected[] = {3, 1, 1, 3, 4, -1, 7, 7, -1};
  for (int i = 0; i < 9; ++i) {
    if (devices[static_cast<size_t>(i)].FMaxOutputChannels == 0) continue;
    EXPECT_EQ(PairPortAudioDevices(devices, i), expected[i]) << devices[static_cast<size_t>(i)].FName;
  }
  EXPECT_EQ(PairPortAudioDevices(devices, 1), 1);  // an input pairs with itself
  EXPECT_EQ(PairPortAudioDevices(devices, -1), -1);
  // The list has 11 devices, so 11 is the first index past its end.
  EXPECT_EQ(PairPortAudioDevices(devices, 11), -1);
  EXPECT_EQ(PairPortAudioDevices({}, 0), -1);
}

TEST(PortAudioBackend, TableListsAlsaOutputsWithTheirPairs) {
  const auto table = BuildPortAudioDeviceTable(FakeMachine());
  // Only ALSA devices with outputs get a row, in list order: rows 0 to 5 are devices 0, 2, 4, 5, 6
  // and 8. Row numbers and device indexes therefore differ from row 1 on.
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table[0].FName, "Speakers (Card X) (ALSA)");
  EXPECT_EQ(table[0].FInputDevice, 3);
  EXPECT_EQ(table[0].FInputChannels, 2);
  EXPECT_EQ(table[0].FInputRate, 44100);
  EXPECT_EQ(table[0].FOutputDevice, 0);
  EXPECT_EQ(table[0].FOutputRate, 48000);
  EXPECT_EQ(table[2].FName, "Duplex (Card Y) (ALSA)");
  EXPECT_EQ(table[2].FInputDevice, 4);
  EXPECT_EQ(table[2].FOutputChannels, 6);
  // A row without a partner stays in the table, with -1 as its input device and zero input
  // channels and rate.
  EXPECT_EQ(table[3].FInputDevice, -1);  // Lonely
  EXPECT_EQ(table[3].FInputChannels, 0);
  EXPECT_EQ(table[3].FInputRate, 0);
  EXPECT_EQ(table[5].FName, "Headset (Card W) (ALSA)");
  EXPECT_EQ(table[5].FInputDevice, -1);

  // Long names are cut so that the text with its suffix fits 255 bytes,
  // never inside a character.
  std::string longName = "x";
  for (int i = 0; i < 200; ++i) longName += "\xC3\xA9";
  const auto cut = BuildPortAudioDeviceTable({Device(longName, 0, 2), Device(std::string(300, 'a'), 0, 2)});
  ASSERT_EQ(cut.size(), 2u);
  // The suffix takes 7 bytes, which leaves 248 for the name. One byte for the x and 123 two-byte
  // characters make 247; another character would need 249, so the result is 247 + 7 = 254. The
  // plain name below fills all 248 and reaches 255.
  EXPECT_EQ(cut[0].FName.size(), 254u);
  EXPECT_EQ(cut[0].FName.substr(240), longName.substr(240, 7) + " (ALSA)");
  EXPECT_EQ(cut[1].FName.size(), 255u);
}

std::vector<TQVPortAudioDeviceInfo> NoDevices() { return {}; }

class PortAudioTableTest : public ::testing::Test {
 protected:
  // The table and its source outlive a test, so both are reset here. This also runs after a failed
  // ASSERT, which keeps a made-up list from reaching the next test.
  void TearDown() override {
    TerminatePortAudio();
    SetPortAudioDeviceSource(nullptr);
  }
};

TEST_F(PortAudioTableTest, QueriesOverTheProcessTable) {
  SetPortAudioDeviceSource(FakeMachine);
  EnumeratePortAudioDevices();
  ASSERT_EQ(GetPortAudioDeviceCount(), 6);
  std::string name;
  ASSERT_TRUE(GetPortAudioDeviceName(1, name));
  EXPECT_EQ(name, "Digital Output (Card X) (ALSA)");
  // Row 6 is one past the end. The failed query must also clear the name left by the call before.
  EXPECT_FALSE(GetPortAudioDeviceName(6, name));
  EXPECT_EQ(name, "");
  EXPECT_EQ(GetPortAudioInputChannels(2), 4);
  EXPECT_EQ(GetPortAudioOutputChannels(2), 6);
  EXPECT_EQ(GetPortAudioOutputChannels(-1), 0);
  // With false the whole name must match, suffix included, though case is ignored. With true a
  // part is enough and the first row wins: "CARD X" is in rows 0 and 1 and gives 0.
  EXPECT_EQ(FindPortAudioDevice("duplex (CARD Y) (alsa)", false), 2);
  EXPECT_EQ(FindPortAudioDevice("duplex", false), -1);
  EXPECT_EQ(FindPortAudioDevice("CARD X", true), 0);
  EXPECT_EQ(FindPortAudioDevice("card w", true), 5);
  EXPECT_EQ(FindPortAudioDevice("nowhere", true), -1);

  // PortAudio itself is not running, so nothing opens; the object is still
  // usable and closable.
  auto stream = CQVPortAudioStream::Open(0, nullptr, nullptr, nullptr, true);
  // Open hands back an object even when no stream could be opened, so callers test IsOpen, not the
  // pointer.
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(stream->IsOpen());
  EXPECT_EQ(stream->GetOutputLatency(), 0);
  stream->Close();
  // A second Close must do no harm, even on a stream that never opened.
  stream->Close();
  EXPECT_FALSE(IsPortAudioFormatSupported(3, 0, 48000, 2, 2));

  TerminatePortAudio();
  EXPECT_EQ(GetPortAudioDeviceCount(), 0);
}

TEST_F(PortAudioTableTest, ZeroDevicesDoNotCrash) {
  SetPortAudioDeviceSource(NoDevices);
  EnumeratePortAudioDevices();
  EXPECT_EQ(GetPortAudioDeviceCount(), 0);
  std::string name;
  EXPECT_FALSE(GetPortAudioDeviceName(0, name));
  EXPECT_EQ(FindPortAudioDevice("", true), -1);
  EXPECT_FALSE(CQVPortAudioStream::Open(0, nullptr, nullptr, nullptr, true)->IsOpen());
  EXPECT_FALSE(CQVPortAudioStream::Open(-1, nullptr, nullptr, nullptr, false)->IsOpen());
  EXPECT_TRUE(BuildPortAudioDeviceTable({}).empty());

  // The real PortAudio of this machine (none on a build server): whatever it
  // lists is ALSA and named so.
  SetPortAudioDeviceSource(nullptr);
  EnumeratePortAudioDevices();
  for (int i = 0; i < GetPortAudioDeviceCount(); ++i) {
    ASSERT_TRUE(GetPortAudioDeviceName(i, name));
    // The suffix is 7 bytes long. A shorter name would make the subtraction wrap around and substr
    // throw, which also fails the test.
    EXPECT_EQ(name.substr(name.size() - 7), " (ALSA)");
  }
  TerminatePortAudio();
  EXPECT_EQ(GetPortAudioDeviceCount(), 0);
  // Terminating twice in a row is allowed, and TearDown does it once more.
  TerminatePortAudio();
}

// The engine side of a stream: a 1 kHz sine at 44,100 Hz, continuous across
// calls; what it receives is kept.
struct SineEngine {
  std::vector<int> FInputCalls;
  std::vector<int> FOutputCalls;
  std::vector<float> FReceived;  // channel 0 of the input
  // Number of the next output sample; it carries over between calls, so that successive blocks
  // join without a jump.
  long FPhase = 0;
};

void SineInput(const float* input, int frames, int channels, void* user) {
  auto* e = static_cast<SineEngine*>(user);
  e->FInputCalls.push_back(frames);
  for (int j = 0; j < frames; ++j) e->FReceived.push_back(input[static_cast<size_t>(j) * channels]);
}

int SineOutput(float* output, int frames, int channels, void* user) {
  auto* e = static_cast<SineEngine*>(user);
  e->FOutputCalls.push_back(frames);
  for (int j = 0; j < frames; ++j, ++e->FPhase) {
    const float v = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * e->FPhase / 44100.0));
    for (int c = 0; c < channels; ++c) output[static_cast<size_t>(j) * channels + c] = v;
  }
  return frames;
}

// Spacing of the rising zero crossings (interpolated) after `skip` samples.
std::vector<double> RisingCrossingGaps(const std::vector<float>& signal, size_t skip) {
  std::vector<double> crossings;
  for (size_t n = skip + 1; n < signal.size(); ++n) {
    const float a = signal[n - 1], b = signal[n];
    // The crossing lies where the line from a to b meets zero: a = -0.1 and b = 0.3 give 0.25 of a
    // sample after n - 1. The condition keeps a - b below zero, so the division is always defined.
    if (a < 0.0f && b >= 0.0f) crossings.push_back(static_cast<double>(n - 1) + a / (a - b));
  }
  std::vector<double> gaps;
  for (size_t i = 1; i < crossings.size(); ++i) gaps.push_back(crossings[i] - crossings[i - 1]);
  return gaps;
}

TEST(PortAudioProcessor, SizesFollowTheWiderDirectionAtTheHigherRate) {
  CQVPortAudioProcessor at48(SineInput, SineOutput, nullptr, 2, 2, 48000);
  EXPECT_TRUE(at48.IsReady());
  EXPECT_TRUE(at48.IsResampling());
  // A fifth of a second of samples: 2 channels x 48,000 / 5 = 19,200. The resampler's 9,600 are
  // frames, without the channel factor. At 22,050 Hz the engine's 44,100 is the higher rate, and
  // the 6 outputs are the wider side.
  EXPECT_EQ(at48.GetCapacity(), 19200);
  EXPECT_EQ(at48.GetResamplerOutputFrames(), 9600);
  CQVPortAudioProcessor at22(SineInput, SineOutput, nullptr, 1, 6, 22050);
  EXPECT_EQ(at22.GetCapacity(), 6 * 44100 / 5);
  CQVPortAudioProcessor at441(SineInput, SineOutput, nullptr, 2, 2, 44100);
  EXPECT_TRUE(at441.IsReady());
  EXPECT_FALSE(at441.IsResampling());
  // A rate that needs a resampler which cannot be made: the stream must not run.
  CQVPortAudioProcessor broken(SineInput, SineOutput, nullptr, 2, 2, 0);
  EXPECT_FALSE(broken.IsReady());
}

// The callback driven with 48 kHz host buffers of several sizes: the engine
// sees 128-frame blocks only, and the sine stays continuous in both
// directions (a lost or repeated frame would move a zero crossing by one).
TEST(PortAudioProcessor, ResampledCallbackKeepsSineContinuous) {
  // The sizes cover a buffer shorter than an engine block, one that is no multiple of 128, one
  // that is, and one that spans many blocks.
  for (int frames : {64, 441, 1024, 8192}) {
    SCOPED_TRACE(frames);
    SineEngine engine;
    CQVPortAudioProcessor processor(SineInput, SineOutput, &engine, 2, 2, 48000);
    ASSERT_TRUE(processor.IsReady());
    std::vector<float> input(static_cast<size_t>(frames) * 2), output(static_cast<size_t>(frames) * 2);
    std::vector<float> played;
    long devicePhase = 0;
    const int total = 48000;
    for (int done = 0; done < total; done += frames) {
      for (int j = 0; j < frames; ++j, ++devicePhase) {
        const float v = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * devicePhase / 48000.0));
        input[static_cast<size_t>(j) * 2] = v;
        // The right side is the left inverted, so a processor that mixed the two would deliver
        // silence and fail the count of crossings.
        input[static_cast<size_t>(j) * 2 + 1] = -v;
      }
      EXPECT_EQ(PortAudioStreamCallback(input.data(), output.data(), static_cast<unsigned long>(frames), nullptr, 0,
                                        &processor),
                paContinue);
      for (int j = 0; j < frames; ++j) played.push_back(output[static_cast<size_t>(j) * 2]);
    }
    for (int f : engine.FOutputCalls) ASSERT_EQ(f, 128);
    for (int f : engine.FInputCalls) ASSERT_EQ(f, 128);
    // About one second in each direction at 44,100 Hz.
    const double seconds = static_cast<double>(devicePhase) / 48000.0;
    // The time comes from the frames really sent, as the last buffer may pass the total: six
    // buffers of 8,192 make 49,152 frames, or 1.024 s. The 300 frames of slack allow for a little
    // over two blocks held back in between.
    EXPECT_NEAR(engine.FInputCalls.size() * 128.0, seconds * 44100.0, 300.0);
    EXPECT_NEAR(engine.FOutputCalls.size() * 128.0, seconds * 44100.0, 300.0);

    // Skips the first 10 ms, which is 480 samples here and 441 on the engine's side, to keep the
    // start-up out of the measurement. A 1 kHz period is 48 samples at the device and 44.1 at the
    // engine.
    const auto outGaps = RisingCrossingGaps(played, 480);
    ASSERT_GT(outGaps.size(), 900u);
    for (double g : outGaps) ASSERT_NEAR(g, 48.0, 0.1);
    const auto inGaps = RisingCrossingGaps(engine.FReceived, 441);
    ASSERT_GT(inGaps.size(), 900u);
    for (double g : inGaps) ASSERT_NEAR(g, 44.1, 0.1);
  }
}

TEST(PortAudioProcessor, DirectCallbackAt44100HzSlicesLongBuffers) {
  SineEngine engine;
  CQVPortAudioProcessor processor(SineInput, SineOutput, &engine, 2, 2, 44100);
  std::vector<float> input(8192 * 2, 0.25f), output(8192 * 2);
  PortAudioStreamCallback(input.data(), output.data(), 441, nullptr, 0, &processor);
  PortAudioStreamCallback(input.data(), output.data(), 8192, nullptr, 0, &processor);
  // Without resampling the engine gets the host's own size, 441, up to 4,096 frames a call; 8,192
  // becomes two calls.
  EXPECT_EQ(engine.FOutputCalls, (std::vector<int>{441, 4096, 4096}));
  EXPECT_EQ(engine.FInputCalls, (std::vector<int>{441, 4096, 4096}));
  // The last frame of the second buffer is sample 441 + 8,191 of the sine, which shows that the
  // second slice landed behind the first.
  EXPECT_FLOAT_EQ(output[8191 * 2], static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * (441 + 8191) / 44100.0)));

  // Output only (no input requested): no input step; without an output
  // callback the device hears silence, not stale memory.
  CQVPortAudioProcessor outputOnly(SineInput, nullptr, &engine, 0, 2, 44100);
  engine.FInputCalls.clear();
  // An input buffer is passed all the same: the processor's input channel count of 0 is what must
  // suppress the input step.
  PortAudioStreamCallback(input.data(), output.data(), 256, nullptr, 0, &outputOnly);
  EXPECT_TRUE(engine.FInputCalls.empty());
  // The buffer still holds the sine from the calls above, so zeros in these 256 stereo frames must
  // have been written by this call.
  for (int i = 0; i < 512; ++i) ASSERT_EQ(output[static_cast<size_t>(i)], 0.0f);
}

}  // namespace
