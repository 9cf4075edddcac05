/*
 * Checks how the drive table is built from mount list text and a list of optical devices, and what
 * the look-ups then answer. The fixture's Use puts fixed texts and a fake disc reader in place of
 * the machine's own; EnumerateDrives must run after it, and the look-ups by index or path follow.
 * Sources, reader and table are shared by the whole process, so TearDown puts them back after each
 * test.
 */
#include "common/DriveTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A machine with an overlay root, the kernel's views, a home partition
// mounted twice, an EFI partition, a stick under /run/media with a blank in
// its name, a snap, a network share, a RAM disk and a mounted data CD.
constexpr const char* kMountInfo =
    "22 1 0:21 / / rw,relatime shared:1 - overlay overlay rw,lowerdir=/a\n"
    "23 22 0:22 / /proc rw,nosuid - proc proc rw\n"
    "24 22 0:23 / /sys rw - sysfs sysfs rw\n"
    "25 22 8:2 / /home rw,relatime shared:2 master:1 - ext4 /dev/sda2 rw\n"
    "26 22 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
    "27 22 0:30 / /run rw - tmpfs tmpfs rw\n"
    "28 27 8:17 / /run/media/ann/My\\040Music rw - exfat /dev/sdb1 rw\n"
    "29 22 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
    "30 22 0:40 / /mnt/share rw - cifs //nas/music rw\n"
    "31 22 0:41 / /mnt/ram rw - tmpfs tmpfs rw\n"
    "32 25 8:3 / /home rw - ext4 /dev/sda3 rw\n"
    "33 22 11:0 / /media/cdrom0 ro - iso9660 /dev/sr0 ro\n"
    "not a mount line\n";

// Only sr0 holds a disc. The return value 0 for sr1 makes it an optical drive that is listed but
// has no audio CD.
int FakeReader(const char* device, std::string* id, std::string* query, int* tracks) {
  if (std::string(device) != "/dev/sr0") return 0;
  *id = "0501a202";
  *query = "cddb query 0501a202 2 150 15760 420\n";
  *tracks = 2;
  return 1;
}

class DriveTableTest : public ::testing::Test {
 protected:
  void Use(std::string mountInfo, std::vector<std::string> optical, QVAudioCdReader reader = &FakeReader) {
    SetAudioCdReader(reader);
    // The lambdas copy both values, because the sources are called later, in EnumerateDrives, when
    // the arguments of Use are gone.
    SetDriveSources({[=] { return mountInfo; }, [=] { return optical; }});
  }
  void TearDown() override {
    SetAudioCdReader(nullptr);
    Use("", {}, nullptr);
    // Enumerating with empty sources clears the entries of the last test. The default sources go
    // back in only afterwards, so this call does not look at the real machine.
    EnumerateDrives();
    SetDriveSources({});
  }
};

struct Entry {
  std::string name, root;
  int kind;
  bool operator==(const Entry&) const = default;
};

// Walks up from index 0 to the first invalid one, which relies on the table having no gaps.
std::vector<Entry> Table() {
  std::vector<Entry> table;
  for (int i = 0; IsDriveIndexValid(i); ++i) {
    Entry e;
    GetDriveEntry(i, &e.name, &e.root, &e.kind);
    table.push_back(e);
  }
  return table;
}

}  // namespace

TEST_F(DriveTableTest, MountsOfInterestThenOpticalDrives) {
  Use(kMountInfo, {"/dev/sr0", "/dev/sr1"});
  ASSERT_EQ(EnumerateDrives(), 7);
  // Five mounts and two optical drives. The mounts come sorted by path, not in the order of the
  // text, and the second /home is dropped. The kernel's views, the EFI partition, the snap, both
  // tmpfs mounts and the malformed line are left out. The octal \040 has become a blank, and a
  // root ends in one '/', which "/" already has.
  const std::vector<Entry> expected = {
      {"/", "/", 100},
      {"/home", "/home/", 100},
      {"/media/cdrom0", "/media/cdrom0/", 100},
      {"/mnt/share", "/mnt/share/", 100},
      {"/run/media/ann/My Music", "/run/media/ann/My Music/", 100},
      {"/dev/sr0 (audio-CD)", "cdda://sr0/", 300},
      {"/dev/sr1", "cdda://sr1/", 300},
  };
  EXPECT_EQ(Table(), expected);

  std::string id, query, name = "kept";
  int tracks = 0, kind = 0;
  // The two nearest indices outside the table 0 to 6. The kind turns to -1, while the name is left
  // as the caller had it.
  for (int index : {-1, 7}) {
    GetDriveEntry(index, &name, nullptr, &kind);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(IsDriveIndexValid(index), 0);
  }
  ASSERT_EQ(GetAudioCDFields(5, &id, &query, &tracks), 1);
  EXPECT_EQ(id, "0501a202");
  EXPECT_EQ(query, "cddb query 0501a202 2 150 15760 420\n");
  EXPECT_EQ(tracks, 2);
  id.clear();
  EXPECT_EQ(GetAudioCDId(5, &id, &tracks), 1);
  EXPECT_EQ(id, "0501a202");
  // Index 0 is a mount and 6 an optical drive without a disc; -1 and 7 lie outside the table.
  for (int index : {-1, 0, 6, 7}) EXPECT_EQ(GetAudioCDId(index, &id, &tracks), 0) << index;
}

TEST_F(DriveTableTest, PathsOnDrives) {
  Use(kMountInfo, {"/dev/sr0", "/dev/sr1"});
  EnumerateDrives();
  const struct {
    const char* path;
    int onAudioCd;
    const char* device;  // null: on no optical drive
  } cases[] = {
      {"cdda://sr0/", 1, "/dev/sr0"},
      {"cdda://sr0", 1, nullptr},  // the folder form: the root with its '/' added
      {"cdda://sr0/0501a202_Track01.cda$", 1, "/dev/sr0"},
      {"cdda://sr1/Track01.cda", 0, "/dev/sr1"},
      {"cdda://sr10/Track01.cda", 0, nullptr},
      {"/dev/sr0/Track01.cda", 0, nullptr},
      {"/home/ann/x.mp3", 0, nullptr},
      {"/media/cdrom0/Track01.cda", 0, nullptr},
      {"x/cdda://sr0/Track01.cda", 1, nullptr},  // the id look-up is a substring test
  };
  for (const auto& c : cases) {
    std::string id;
    EXPECT_EQ(GetAudioCDIdOfPath(c.path, &id), c.onAudioCd) << c.path;
    EXPECT_EQ(id, c.onAudioCd ? "0501a202" : "") << c.path;
    std::string device;
    EXPECT_EQ(GetCdDeviceOfPath(c.path, &device), c.device ? 1 : 0) << c.path;
    EXPECT_EQ(device, c.device ? c.device : "") << c.path;
  }
  // The id may be left out when only the answer is wanted.
  EXPECT_EQ(GetAudioCDIdOfPath("cdda://sr0/", nullptr), 1);

  std::vector<std::string> names;
  // The names are made from the track count of the reader: 2 gives Track01 and Track02. A drive
  // without a disc and a plain mount give 0.
  ASSERT_EQ(GetAudioCDTrackNames("cdda://sr0", &names), 1);
  EXPECT_EQ(names, (std::vector<std::string>{"Track01.cda", "Track02.cda"}));
  EXPECT_EQ(GetAudioCDTrackNames("cdda://sr1/", &names), 0);
  EXPECT_EQ(GetAudioCDTrackNames("/home", &names), 0);
  EXPECT_EQ(IsOpticalDrive("/dev/sr1"), 1);
  EXPECT_EQ(IsOpticalDrive("/dev/sda"), 0);
}

TEST_F(DriveTableTest, WithoutTheCdReaderDrivesHoldNoAudioCd) {
  Use(kMountInfo, {"/dev/sr0"}, nullptr);
  ASSERT_EQ(EnumerateDrives(), 6);
  std::string name;
  int kind = 0;
  // The five mounts take indices 0 to 4, so 5 is the optical drive. It keeps its kind, but its
  // name lacks the "(audio-CD)" ending.
  GetDriveEntry(5, &name, nullptr, &kind);
  EXPECT_EQ(name, "/dev/sr0");
  EXPECT_EQ(kind, kDriveKindCd);
  EXPECT_EQ(GetAudioCDIdOfPath("cdda://sr0/", nullptr), 0);
}

TEST_F(DriveTableTest, TheTableHoldsFortyDrivesWithRoomForTheOpticalOnes) {
  std::string info = "1 0 0:1 / / rw - ext4 /dev/sda1 rw\n";
  // With the root this makes 51 mounts, more than the table holds. The two optical drives still
  // get the last two places, so mounts have to stop two short of kMaxDrives.
  for (int i = 0; i < 50; ++i)
    info += std::to_string(i + 2) + " 1 8:1 / /mnt/d" + std::to_string(100 + i) + " rw - ext4 /dev/sdc" +
            std::to_string(i) + " rw\n";
  Use(info, {"/dev/sr0", "/dev/sr1"});
  ASSERT_EQ(EnumerateDrives(), kMaxDrives);
  const std::vector<Entry> table = Table();
  EXPECT_EQ(table.front().root, "/");
  EXPECT_EQ(table[kMaxDrives - 2].root, "cdda://sr0/");
  EXPECT_EQ(table[kMaxDrives - 1].root, "cdda://sr1/");
}

TEST_F(DriveTableTest, ThisMachinesTableStartsAtTheRoot) {
  // Empty sources stand for the machine's own. How many drives it has is unknown, so only the
  // first entry is checked.
  SetDriveSources({});
  ASSERT_GE(EnumerateDrives(), 1);
  std::string root;
  int kind = 0;
  GetDriveEntry(0, nullptr, &root, &kind);
  EXPECT_EQ(root, "/");
  EXPECT_EQ(kind, kDriveKindOther);
}
