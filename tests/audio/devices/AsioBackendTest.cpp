/*
 * Runs the ASIO back end against scripted fake drivers, with a pair of recording callbacks in the
 * engine's place. A test registers driver specs through Use, opens one by list index and calls
 * Switch on the live fake to play one buffer period by hand. Input travels from the driver's
 * buffer through conversion and resampling to EngineInput, and what EngineOutput renders takes the
 * same way back. The open device, the driver list and the reopen hook are shared by all tests
 * here, so the fixture closes the device before it removes the fake drivers.
 */
#include "audio/devices/AsioBackend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FakeAsioDriver.h"
#include "audio/codecs/Resample.h"
#include "audio/codecs/SampleFormats.h"
#include "support/LogCapture.h"

using hmtest::FakeAsioDriver;
using hmtest::FakeAsioDrivers;
using hmtest::FakeAsioDriverSpec;

namespace {

// The engine side: records what the back end hands over and renders a ramp
// (or echoes the last input back).
struct Engine {
  std::vector<int> FInputCalls;
  std::vector<int> FOutputCalls;
  std::vector<float> FInput;  // everything received, interleaved
  // Collects the output of successive calls end to end, so a test can compare it with the driver's
  // buffers even when one switch needs several calls.
  std::vector<float> FRendered;
  bool FEcho = false;
  int FCounter = 0;
};

void EngineInput(const float* input, int frames, int channels, void* user) {
  auto* e = static_cast<Engine*>(user);
  e->FInputCalls.push_back(frames);
  e->FInput.insert(e->FInput.end(), input, input + static_cast<size_t>(frames) * channels);
}

// The ramp counts samples, not frames, and FCounter carries on between calls: in stereo the first
// frame is -0.5 and -0.499, the next -0.498 and -0.497. Swapped channels or misplaced slices
// therefore show up. Echo mode reads FInput from its beginning, so it returns the current input
// only on the first switch of an Engine.
int EngineOutput(float* output, int frames, int channels, void* user) {
  auto* e = static_cast<Engine*>(user);
  e->FOutputCalls.push_back(frames);
  const size_t n = static_cast<size_t>(frames) * channels;
  for (size_t i = 0; i < n; ++i) {
    output[i] = e->FEcho ? (i < e->FInput.size() ? e->FInput[i] : 0.0f)
                         : static_cast<float>((e->FCounter++ % 1000) - 500) / 1000.0f;
  }
  e->FRendered.insert(e->FRendered.end(), output, output + n);
  return frames;
}

struct PostedReopen {
  void* FWindow;
  int FWparam;
};
// Global because the reopen hook is a plain function that gets no user pointer. TearDown empties
// it between tests.
std::vector<PostedReopen> g_posted;
void RecordReopen(void* window, int wparam) { g_posted.push_back({window, wparam}); }

FakeAsioDriverSpec Spec(const std::string& name, double rate = 44100.0, bool acceptsEngineRate = true,
                        int preferred = 512) {
  FakeAsioDriverSpec s;
  s.FName = name;
  s.FRate = rate;
  s.FAcceptsEngineRate = acceptsEngineRate;
  s.FPreferredSize = preferred;
  return s;
}

class AsioBackendTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // TearDown runs before the fixture's destructor, so the back end lets go of its driver while
    // the fake still exists. It also closes the device when an ASSERT has left a test early.
    CloseAsioDevice();
    SetAsioReopenHook(nullptr);
    g_posted.clear();
  }
  // Registers the drivers and lists them.
  void Use(const std::vector<FakeAsioDriverSpec>& specs) {
    // The old registry has to go first: a plain assignment would construct the new one before
    // destroying the old, and both stand behind the same static lookups, Live and Created.
    FDrivers.reset();
    FDrivers = std::make_unique<FakeAsioDrivers>(specs);
    BuildAsioDriverList();
  }
  ~AsioBackendTest() override {
    FDrivers.reset();
    BuildAsioDriverList();  // back to the empty production list
  }
  bool Open(int driver, Engine& engine, void* window = nullptr) {
    return OpenAsioDevice(driver, EngineInput, EngineOutput, window, &engine);
  }
  std::unique_ptr<FakeAsioDrivers> FDrivers;
};

TEST_F(AsioBackendTest, ProductionListIsEmptyAndNothingOpens) {
  EXPECT_EQ(BuildAsioDriverList(), 0);
  EXPECT_EQ(GetAsioDriverCount(), 0);
  // Starts non-empty so that the check below proves a failed lookup clears the name.
  std::string name = "x";
  EXPECT_FALSE(GetAsioDriverName(0, name));
  EXPECT_EQ(name, "");
  Engine engine;
  EXPECT_FALSE(Open(0, engine));
  EXPECT_FALSE(IsAsioDeviceOpen());
  EXPECT_EQ(GetAsioOutputLatency(), 0);
  EXPECT_EQ(OpenAsioControlPanel(), -1000);
  CloseAsioDevice();  // harmless with nothing open
}

TEST_F(AsioBackendTest, DriverListNamesChannelsAndSkipsWrapperDrivers) {
  FakeAsioDriverSpec card = Spec("Card A");
  card.FOutputs = 4;
  FakeAsioDriverSpec broken = Spec("Broken");
  broken.FLoads = false;
  FakeAsioDriverSpec noInit = Spec("No Init");
  noInit.FInits = false;
  std::vector<FakeAsioDriverSpec> specs = {card, Spec("ASIO DirectX Full Duplex Driver"), broken, noInit,
                                           Spec("ASIO Multimedia")};
  // Five named drivers and these 13 make 18. The extras start at index 5, so the 16 kept entries
  // end with "Extra 10" at index 15.
  for (int i = 0; i < 13; ++i) specs.push_back(Spec("Extra " + std::to_string(i)));
  Use(specs);

  ASSERT_EQ(GetAsioDriverCount(), 16);  // at most 16 of the 18
  std::string name;
  ASSERT_TRUE(GetAsioDriverName(1, name));
  EXPECT_EQ(name, "ASIO DirectX Full Duplex Driver");
  EXPECT_EQ(GetAsioInputChannels(0), 2);
  EXPECT_EQ(GetAsioOutputChannels(0), 4);
  // Wrapper drivers keep their place and name in the list, so the indices of the others do not
  // shift, but they report no channels and are never instantiated.
  for (int wrapper : {1, 4}) {
    EXPECT_EQ(GetAsioInputChannels(wrapper), 0);
    EXPECT_EQ(GetAsioOutputChannels(wrapper), 0);
  }
  EXPECT_EQ(FakeAsioDrivers::Created("ASIO DirectX Full Duplex Driver"), 0);
  EXPECT_EQ(FakeAsioDrivers::Created("ASIO Multimedia"), 0);
  EXPECT_EQ(GetAsioOutputChannels(2), 0);  // does not load
  // Unlike a wrapper, this driver was created once by the listing; its failed initialisation is
  // what leaves it without channels.
  EXPECT_EQ(FakeAsioDrivers::Created("No Init"), 1);
  EXPECT_EQ(GetAsioOutputChannels(3), 0);  // does not initialise
  EXPECT_EQ(FakeAsioDrivers::Live("Card A"), nullptr);  // listing unloads each driver

  // The first argument picks the side, false for inputs. Channels count from 0 while the names
  // count from 1, so input 1 is "In 2" and input 2 is already out of range on this two-input card.
  EXPECT_TRUE(GetAsioChannelName(false, 0, 1, name));
  EXPECT_EQ(name, "In 2");
  EXPECT_TRUE(GetAsioChannelName(true, 0, 3, name));
  EXPECT_EQ(name, "Out 4");
  EXPECT_FALSE(GetAsioChannelName(false, 0, 2, name));
  EXPECT_EQ(name, "");
  // Index 16 would be "Extra 11", the first driver beyond the limit.
  EXPECT_FALSE(GetAsioChannelName(true, 16, 0, name));
  EXPECT_EQ(GetAsioInputChannels(-1), 0);
}

// The rate rule: 44,100 Hz when the driver takes it, else resampling inside
// 22,050 .. 96,000 Hz, else no start.
TEST_F(AsioBackendTest, SampleRateRule) {
  // The limits are tested on their exact values: 22,050 Hz is refused and 96,000 Hz accepted, so
  // the lower one is exclusive and the upper one inclusive. A driver that accepts 44,100 Hz starts
  // even from 192,000 Hz, because the switch of rate comes before the range counts.
  const struct {
    double rate;
    bool accepts;
    bool started;
    double finalRate;
  } cases[] = {
      {48000.0, false, true, 48000.0},   {48000.0, true, true, 44100.0},  {44100.5, false, true, 44100.5},
      {192000.0, false, false, 192000.0}, {192000.0, true, true, 44100.0}, {22050.0, false, false, 22050.0},
      {96000.0, false, true, 96000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << (c.accepts ? " accepts" : " refuses"));
    Use({Spec("Card", c.rate, c.accepts, 480)});
    Engine engine;
    // Opening succeeds in every case, also where the rate prevents a start: the result means that
    // the driver was loaded and has to be closed. IsAsioDeviceStarted tells whether it runs.
    ASSERT_TRUE(Open(0, engine));
    EXPECT_TRUE(IsAsioDeviceOpen());
    EXPECT_EQ(IsAsioDeviceStarted(), c.started);
    FakeAsioDriver* driver = FakeAsioDrivers::Live("Card");
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Rate(), c.finalRate);
    driver->Switch(0);
    if (c.started) {
      // Rates within 1 Hz of 44,100 pass through unresampled, so 44,100.5 Hz still gives 480
      // frames. At 48,000 Hz the engine is asked for 480 * 44100 / 48000 = 441.
      const int expected = c.finalRate >= 44099.0 && c.finalRate <= 44101.0
                               ? 480
                               : ResampledLength(static_cast<int>(c.finalRate), 480, 44100);
      EXPECT_EQ(engine.FOutputCalls, std::vector<int>{expected});
      EXPECT_EQ(engine.FInputCalls, std::vector<int>{expected});  // input at 44,100 Hz too
      // Latency is counted in driver frames: it stays 480 where the engine rendered only 441.
      EXPECT_EQ(GetAsioOutputLatency(), 480);
    } else {
      EXPECT_TRUE(engine.FOutputCalls.empty());
    }
    CloseAsioDevice();
    EXPECT_EQ(FakeAsioDrivers::Live("Card"), nullptr);
    EXPECT_EQ(GetAsioOutputLatency(), 0);
  }
}

TEST_F(AsioBackendTest, ResampledSwitchStretches441FramesTo480) {
  Use({Spec("Card", 48000.0, false, 480)});
  Engine engine;
  ASSERT_TRUE(Open(0, engine));
  FakeAsioDriver* driver = FakeAsioDrivers::Live("Card");
  ASSERT_TRUE(driver && driver->Started());
  // A ramp on the driver's input channel 0, silence on channel 1.
  auto* in0 = reinterpret_cast<float*>(driver->Buffer(true, 0, 1));
  for (int j = 0; j < 480; ++j) in0[j] = static_cast<float>(j) / 480.0f;
  // Compared as a difference, so calls made while opening do not matter.
  const int readyBefore = driver->OutputReadyCalls();

  // Plays buffer half 1, the half whose input was filled above and whose output is read below.
  driver->Switch(1, false);  // the plain bufferSwitch runs the same body
  ASSERT_EQ(engine.FOutputCalls, std::vector<int>{441});
  ASSERT_EQ(engine.FInputCalls, std::vector<int>{441});
  EXPECT_EQ(driver->OutputReadyCalls(), readyBefore + 1);

  std::vector<float> stretched(480 * 2);
  // The expected output is rebuilt from what the engine rendered, with the interleaved stereo
  // stretched in one go and then compared channel by channel.
  ResampleLinear(engine.FRendered.data(), 441, stretched.data(), 480, 2);
  for (int c = 0; c < 2; ++c) {
    const auto* out = reinterpret_cast<const float*>(driver->Buffer(false, c, 1));
    for (int j = 0; j < 480; ++j) ASSERT_FLOAT_EQ(out[j], stretched[static_cast<size_t>(j) * 2 + c]) << j;
  }
  // The input ramp arrives squeezed to 441 frames with its ends kept.
  EXPECT_FLOAT_EQ(engine.FInput[0], 0.0f);
  // Engine frame 440, the last of 441, must hold driver frame 479, the last of 480. The factor 2
  // steps over the interleaved channels.
  EXPECT_FLOAT_EQ(engine.FInput[440 * 2], 479.0f / 480.0f);
  EXPECT_FLOAT_EQ(engine.FInput[440 * 2 + 1], 0.0f);
}

// Every type of the sample-type table: the convertible ones survive driver
// input -> engine -> driver output; the others are heard as silence and
// leave the driver's output bytes alone.
TEST_F(AsioBackendTest, EverySampleTypeRoundTripsOrStaysSilent) {
  const int types[] = {0, 1, 2, 3, 4, 8, 9, 10, 11, 16, 17, 18, 19, 20, 24, 25, 26, 27, 128, 148};
  const int frames = 64;
  std::vector<float> signal(frames);
  // The peak of 0.9 keeps the signal clear of full scale, so clipping cannot blur the comparison.
  for (int j = 0; j < frames; ++j) signal[static_cast<size_t>(j)] = 0.9f * std::sin(0.3f * j);
  for (int type : types) {
    SCOPED_TRACE(type);
    FakeAsioDriverSpec s = Spec("Card", 44100.0, true, frames);
    s.FInputs = s.FOutputs = 1;
    s.FType = type;
    Use({s});
    Engine engine;
    engine.FEcho = true;
    ASSERT_TRUE(Open(0, engine));
    EXPECT_TRUE(IsAsioDeviceStarted());  // even a type without conversion opens
    FakeAsioDriver* driver = FakeAsioDrivers::Live("Card");
    const int bytes = driver->BytesPerSample();
    unsigned char* in = driver->Buffer(true, 0, 0);
    unsigned char* out = driver->Buffer(false, 0, 0);
    // Non-zero fill on both sides: silence at the engine cannot come from an input that was zero
    // anyway, and any write to the output of an unconvertible type changes a 0xA5 byte.
    std::memset(in, 0x5A, static_cast<size_t>(frames) * bytes);
    std::memset(out, 0xA5, static_cast<size_t>(frames) * bytes);
    FloatToAsioSamples(in, type, signal.data(), 1, 0, frames);
    // Taken after the conversion, to show later that the switch does not write into the driver's
    // input.
    const std::vector<unsigned char> driverIn(in, in + frames * bytes);

    driver->Switch(0);
    ASSERT_EQ(engine.FInput.size(), static_cast<size_t>(frames));
    const bool converts = type == 1 || (type >= 16 && type <= 20);
    if (converts) {
      // The tolerance follows the sample width: one 16-bit step is about 0.00003, and wider
      // samples than 24 bits are held to about float precision. The way back may be off by 2.5
      // steps instead of 1.5, since it includes a second conversion.
      const double lsb = bytes == 2 ? 1.0 / 32768 : bytes == 3 ? 1.0 / 8388608 : 1e-7;
      std::vector<float> back(frames);
      AsioSamplesToFloat(out, type, back.data(), 1, 0, frames);
      for (int j = 0; j < frames; ++j) {
        ASSERT_NEAR(engine.FInput[static_cast<size_t>(j)], signal[static_cast<size_t>(j)], 1.5 * lsb) << j;
        ASSERT_NEAR(back[static_cast<size_t>(j)], signal[static_cast<size_t>(j)], 2.5 * lsb) << j;
      }
    } else {
      for (float v : engine.FInput) ASSERT_EQ(v, 0.0f);
      for (int i = 0; i < frames * bytes; ++i) ASSERT_EQ(out[i], 0xA5) << i;
      EXPECT_EQ(std::vector<unsigned char>(in, in + frames * bytes), driverIn);
    }
    CloseAsioDevice();
  }
}

TEST_F(AsioBackendTest, MessagesAnswerAndPostTheReopenEvent) {
  Use({Spec("Card")});
  SetAsioReopenHook(RecordReopen);
  Engine engine;
  // Only the address is used, as a window handle that must come back unchanged.
  int window = 0;
  ASSERT_TRUE(Open(0, engine, &window));
  FakeAsioDriver* driver = FakeAsioDrivers::Live("Card");
  EXPECT_EQ(driver->SysRef(), &window);
  // An answer of 1 does not imply a post: selector 7 is answered without one, while 3 and 4 post
  // wparam 0 and 5 and 6 post 1.
  const struct {
    int selector;
    int answer;
    int posted;  // wparam, -1 for none
  } cases[] = {{1, 1, -1}, {2, 2, -1}, {3, 1, 0}, {4, 1, 0}, {5, 1, 1}, {6, 1, 1}, {7, 1, -1}, {8, 0, -1}, {99, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    g_posted.clear();
    EXPECT_EQ(driver->Message(c.selector, 3), c.answer);
    if (c.posted < 0) {
      EXPECT_TRUE(g_posted.empty());
    } else {
      ASSERT_EQ(g_posted.size(), 1u);
      EXPECT_EQ(g_posted[0].FWindow, &window);
      EXPECT_EQ(g_posted[0].FWparam, c.posted);
    }
  }
  // Without a window nothing is posted, but the request is still answered.
  CloseAsioDevice();
  // The hook is still installed here, so it is the null window alone that suppresses the post.
  ASSERT_TRUE(Open(0, engine, nullptr));
  g_posted.clear();
  EXPECT_EQ(FakeAsioDrivers::Live("Card")->Message(3), 1);
  EXPECT_TRUE(g_posted.empty());
  EXPECT_EQ(kAsioReopenMessage, 2676);
}

TEST_F(AsioBackendTest, SecondDriverIsRefusedAndTheFirstKeepsRunning) {
  Use({Spec("Main"), Spec("Phones")});
  Engine main, phones;
  ASSERT_TRUE(Open(0, main));
  // Read before the refused open, so that the later comparison isolates what that open did.
  const int phonesMade = FakeAsioDrivers::Created("Phones");  // once, by the listing
  hmtest::LogCapture log;
  EXPECT_FALSE(Open(1, phones));
  EXPECT_TRUE(log.Contains("\"Phones\" refused, \"Main\" is already open"));
  EXPECT_EQ(FakeAsioDrivers::Created("Phones"), phonesMade);  // never loaded
  FakeAsioDriver* driver = FakeAsioDrivers::Live("Main");
  ASSERT_TRUE(driver && driver->Started());
  driver->Switch(0);
  EXPECT_EQ(main.FOutputCalls.size(), 1u);
  EXPECT_TRUE(phones.FOutputCalls.empty());

  // The panel call takes no driver index; it goes to whichever driver is open.
  EXPECT_EQ(OpenAsioControlPanel(), 0);
  EXPECT_EQ(driver->ControlPanelCalls(), 1);
  CloseAsioDevice();
  EXPECT_EQ(OpenAsioControlPanel(), -1000);
  EXPECT_TRUE(Open(1, phones));  // free again once the first is closed
  EXPECT_TRUE(IsAsioDeviceStarted());
}

TEST_F(AsioBackendTest, FailedBufferCreationIsLoggedAndLeavesTheDriverStopped) {
  FakeAsioDriverSpec s = Spec("Card");
  s.FCreateBuffersFails = true;
  Use({s});
  hmtest::LogCapture log;
  Engine engine;
  EXPECT_TRUE(Open(0, engine));  // loaded: the owner still closes it
  EXPECT_TRUE(log.Contains("ASIOCreateBuffers - ERROR"));
  EXPECT_FALSE(IsAsioDeviceStarted());
  EXPECT_FALSE(FakeAsioDrivers::Live("Card")->Started());
  CloseAsioDevice();
  EXPECT_FALSE(IsAsioDeviceOpen());
}

// A driver buffer longer than the engine's buffers reaches it in slices.
TEST_F(AsioBackendTest, LongDriverBuffersAreSliced) {
  Use({Spec("Card", 44100.0, true, 8192)});
  Engine engine;
  ASSERT_TRUE(Open(0, engine));
  FakeAsioDriver* driver = FakeAsioDrivers::Live("Card");
  driver->Switch(0);
  // Input and output have separate limits, and each call list must add up to 8192. Two entries are
  // expected, which holds while each limit is at least half the driver's buffer.
  EXPECT_EQ(engine.FInputCalls, (std::vector<int>{kDeviceMaxInputFrames, 8192 - kDeviceMaxInputFrames}));
  EXPECT_EQ(engine.FOutputCalls, (std::vector<int>{kDeviceMaxOutputFrames, 8192 - kDeviceMaxOutputFrames}));
  // The slices land one after the other in the driver's buffer.
  const auto* out = reinterpret_cast<const float*>(driver->Buffer(false, 1, 0));
  // Channel 1 sits at the odd positions of the interleaved stream. At 44,100 Hz nothing is
  // resampled, so the samples must match exactly.
  for (int j = 0; j < 8192; ++j) ASSERT_EQ(out[j], engine.FRendered[static_cast<size_t>(j) * 2 + 1]) << j;
}

}  // namespace
