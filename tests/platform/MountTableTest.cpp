/*
 * Checks how mount table text is parsed, from a fixed sample and from the running process, and
 * that only optical drives open as CD drives.
 */
#include "platform/MountTable.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/CdDrive.h"

// Three of the six lines survive: the one without the " - " separator, the one with a relative
// mount point and the empty one are dropped. The last counts even without a newline. Octal escapes
// in paths are decoded: \040 is a space, \134 a backslash, \011 a tab.
TEST(MountTable, ParsesMountInfoLines) {
  const std::string text =
      "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "37 36 8:1 / /media/a\\040b\\134c\\011d rw - vfat /dev/sdb1 rw\n"
      "38 36 0:5 / /no/type rw shared:3\n"
      "39 36 0:5 / relative rw - tmpfs tmpfs rw\n"
      "\n"
      "40 36 0:6 / /dev rw - devtmpfs udev rw";
  const std::vector<platform::MountEntry> entries = platform::ParseMountInfo(text);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].FMountPoint, "/mnt/parent");
  EXPECT_EQ(entries[0].FFsType, "ext3");
  EXPECT_EQ(entries[0].FSource, "/dev/root");
  EXPECT_EQ(entries[1].FMountPoint, "/media/a b\\c\td");
  EXPECT_EQ(entries[2].FMountPoint, "/dev");
  EXPECT_EQ(entries[2].FSource, "udev");
}

TEST(MountTable, ThisProcessSeesItsRoot) {
  bool root = false;
  for (const platform::MountEntry& e : platform::ParseMountInfo(platform::ReadMountInfo()))
    root = root || e.FMountPoint == "/";
  EXPECT_TRUE(root);
}

TEST(CdDrive, OnlyOpticalDrivesOpen) {
  // Files and other devices are never taken for a drive.
  for (const char* path : {"/dev/null", "/proc/self/mountinfo", "/no/such/device", ""})
    EXPECT_EQ(platform::OpenCdDrive(path), nullptr) << path;
  // A machine without drives gives an empty list and passes; rfind at position 0 is a prefix test.
  for (const std::string& drive : platform::ListOpticalDrives()) EXPECT_EQ(drive.rfind("/dev/sr", 0), 0u);
}
