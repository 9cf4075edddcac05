// A HID controller with a script that defines its pages: reports from the
// device reach `actionReceived`, `callHidPageAction` calls go out once per
// tick at the length the device takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerTestSupport.h"
#include "controllers/CQVHardwareController.h"
#include "controllers/ControllerHost.h"
#include "support/LogCapture.h"

namespace {

using hmtest::AddScript;
using hmtest::TakeLog;
using Bytes = std::vector<uint8_t>;

const std::string kPad =
    "function getControllerType() { return 'hid'; }\n"
    "function getSupportedHidDeviceVID() { return 0x0ABC; }\n"
    "function getSupportedHidDevicePID() { return 0x0DEF; }\n"
    "function controllerInit(id) {\n"
    "  defineHidPage(id, 'in', 1);\n"
    "  defineHidPageDetect(id, 'in', 'ubyte', 0, 1, 1);\n"
    "  defineHidPageAction(id, 'in', 'play', 0, 'bit', 8);\n"
    "  defineHidPageAction(id, 'in', 'vol', 1, 'ubyte', 2);\n"
    "  defineHidPageAction(id, 'in', 'jog', 0, 'ubyte', 3, 1, -1, -1, 'jw');\n"
    "  defineHidPage(id, 'out', 0);\n"
    "  defineHidPageDetect(id, 'out', 'byte', -1, 1, 2);\n"
    "  defineHidPageAction(id, 'out', 'led1', 0, 'ubyte', 0);\n"
    "  defineHidPageAction(id, 'out', 'led2', 0, 'ubyte', 1);\n"
    "  defineHidPageAction(id, 'out', 'ring', 1, 'uword', 2);\n"
    "}\n"
    "function controllerDeinit(id) { callHidPageAction(id, 'led1', 0, 0); }\n"
    "function actionReceived(id, name, deck, v) { log.push(id + name + deck + '=' + v); }\n"
    "function lights() {\n"
    "  callHidPageAction(0, 'led1', 0, 127); callHidPageAction(0, 'led2', 0, 1.9);\n"
    "  callHidPageAction(0, 'ring', 1, 513);\n"
    "}\n"
    "function timerTick(id) {}\n";

class HidController : public ::testing::Test {
 protected:
  // The script's device in slot 0; its fake device.
  hmtest::FakeHidDevice* Open(const Bytes& descriptor = {}) {
    FHid.Add("/dev/hidraw1", 0x0ABC, 0x0DEF);
    FHid.FDescriptor = descriptor;
    FScript = AddScript(kPad, "pad.js");
    EnumerateHidDevices();
    int slot = -1;
    if (!OpenHardwareController(-1, 0, &slot) || slot != 0) return nullptr;
    return FHid.FOpened["/dev/hidraw1"];
  }
  void Lights() { FScript->CallFunction("lights", 0, nullptr); }
  const std::vector<Bytes>& Written() { return FHid.FWritten["/dev/hidraw1"]; }
  // Outlives the environment, which closes the controllers (their last
  // writes land in it).
  hmtest::FakeHidBackend FHid;
  hmtest::ControllerEnvironment FEnv;
  CQVControllerScript* FScript = nullptr;
};

TEST_F(HidController, ReportsReachActionReceived) {
  hmtest::FakeHidDevice* device = Open();
  ASSERT_NE(device, nullptr);
  device->FReports = {{1, 0x80, 255, 10}, {1, 0x00, 255, 12}, {7, 0x80, 0, 0}, {1, 0x00, 0, 8}};
  TickHardwareControllers();
  EXPECT_EQ(TakeLog(FScript), "0play0=1;0vol1=1;0jog0=2;0play0=0;0jog0=-4;0vol1=0");
  EXPECT_EQ(GetHardwareController(0)->hidPageSizeIn, 4);
}

TEST_F(HidController, ThreeCallsMakeOneWriteAtTheLengthTheFieldsReach) {
  hmtest::FakeHidDevice* device = Open();
  ASSERT_NE(device, nullptr);
  TickHardwareControllers();
  EXPECT_TRUE(device->FWriteSizes.empty()) << "nothing set, nothing sent";
  Lights();
  TickHardwareControllers();
  TickHardwareControllers();
  EXPECT_EQ(Written(), (std::vector<Bytes>{{2, 127, 1, 0, 0, 0x01, 0x02}}));
  EXPECT_EQ(GetHardwareController(0)->hidPageSizeOut, 7);

  // The light the script switches off at close goes out before the device
  // closes.
  CloseControllersOfKind(-1);
  EXPECT_EQ(Written(), (std::vector<Bytes>{{2, 127, 1, 0, 0, 0x01, 0x02}, {2, 0, 1, 0, 0, 0x01, 0x02}}));
}

TEST_F(HidController, TheDeclaredLengthIsUsedAndARefusedLengthIsNotRetriedForEver) {
  hmtest::LogCapture log;
  // Output report 2 of 16 bytes.
  hmtest::FakeHidDevice* device = Open({0x85, 0x02, 0x75, 0x08, 0x95, 0x10, 0x91, 0x02});
  ASSERT_NE(device, nullptr);
  device->FRefused = {17};
  Lights();
  for (int i = 0; i < 5; ++i) TickHardwareControllers();
  // Three refusals at the declared length, then the fields' length.
  EXPECT_EQ(device->FWriteSizes, (std::vector<int>{17, 17, 17, 7}));
  EXPECT_TRUE(log.Contains("error: SendHID (size=17) numw=-1 err='refused'"));

  device->FRefuseAll = true;
  Lights();
  for (int i = 0; i < 5; ++i) TickHardwareControllers();
  Lights();
  for (int i = 0; i < 5; ++i) TickHardwareControllers();
  EXPECT_EQ(device->FWriteSizes, (std::vector<int>{17, 17, 17, 7, 7, 7, 7}));
  EXPECT_TRUE(log.Contains("error: HID output page 'out' refused by the device at every size, not sent again"));
}

TEST_F(HidController, PagesGoOutAtTheDeclaredLengthAndScriptBytesAsGiven) {
  hmtest::FakeHidDevice* device = Open({0x85, 0x02, 0x75, 0x08, 0x95, 0x10, 0x91, 0x02});
  ASSERT_NE(device, nullptr);
  Lights();
  TickHardwareControllers();
  ASSERT_EQ(Written().size(), 1u);
  Bytes expected = {2, 127, 1, 0, 0, 1, 2};
  expected.resize(17, 0);
  EXPECT_EQ(Written()[0], expected);

  // sendHid sends the array as it stands: its length counts, not the size
  // given.
  const std::string send = "sendHid(0, [3, 257, 2], 99);";
  ASSERT_TRUE(FScript->FGlobal->Evaluate(send.c_str(), send.size(), "t", 500));
  EXPECT_EQ(Written().back(), (Bytes{3, 1, 2}));
}

}  // namespace
