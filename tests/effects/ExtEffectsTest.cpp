/*
 * Checks the registry of external effects and the XML file that stores it. Entries go in through
 * AddExtEffect, out to a temporary file through SaveScannedEffects, back through
 * LoadScannedEffects, and are read with GetExtEffect and GetExtEffectCount, where type -1 means
 * any type. The registry is one table shared by these free functions, so each test clears it
 * before adding or loading; entries left by an earlier test would otherwise shift indices and
 * counts.
 */
#include "effects/ExtEffects.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/Effect.h"
#include "support/TempFolder.h"

namespace {

// subType and probedSize are left to the defaults of ExtEffectEntry; the bytes expected below show
// subType written as 0.
ExtEffectEntry Entry(int type, const std::string& name, const std::string& filename, int componentId = 0) {
  ExtEffectEntry e;
  e.type = type;
  e.componentId = componentId;
  e.name = name;
  e.filename = filename;
  return e;
}

// A hex escape runs on for as long as hex digits follow, so the byte order mark ends where it
// should only because the next character is '<'.
constexpr char kFileStart[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
    "<!-- Halvorsmere data file -->\r\n";

}  // namespace

TEST(ExtEffects, FileBytesAreExactWithCrLfLineEnds) {
  hmtest::TempFolder folder;
  ClearExtEffects();
  ASSERT_EQ(AddExtEffect(Entry(kEffectTypeVST, "Echo", "/plugins/echo.so")), 1);
  // Covers the four characters that are escaped here, a negative number, and UTF-8 bytes, which go
  // to the file unchanged.
  ASSERT_EQ(AddExtEffect(Entry(7, "A \"B\" & <C>", "/p/\xC3\xA9t\xC3\xA9.so", -1)), 1);
  const std::string path = folder / "fx_scanned.xml";
  ASSERT_EQ(SaveScannedEffects(path.c_str()), 1);
  EXPECT_EQ(hmtest::TempFolder::ReadFile(path),
            std::string(kFileStart) +
                "<exteffects version=\"100\">\r\n"
                "<exteffect type=\"110\" subType=\"0\" componentId=\"0\" name=\"Echo\" "
                "filename=\"/plugins/echo.so\" />\r\n"
                "<exteffect type=\"7\" subType=\"0\" componentId=\"-1\" "
                "name=\"A &quot;B&quot; &amp; &lt;C&gt;\" filename=\"/p/\xC3\xA9t\xC3\xA9.so\" />\r\n"
                "</exteffects>\r\n");

  // An empty registry still writes the whole frame.
  ClearExtEffects();
  ASSERT_EQ(SaveScannedEffects(path.c_str()), 1);
  EXPECT_EQ(hmtest::TempFolder::ReadFile(path),
            std::string(kFileStart) + "<exteffects version=\"100\">\r\n</exteffects>\r\n");
  // A folder that does not exist takes no file.
  EXPECT_EQ(SaveScannedEffects((folder / "missing/fx_scanned.xml").c_str()), 0);
}

TEST(ExtEffects, RoundTripAppendsEntriesUnchanged) {
  hmtest::TempFolder folder;
  const std::string path = folder / "fx_scanned.xml";
  ClearExtEffects();
  AddExtEffect(Entry(kEffectTypeVST, "Quote \" and & amp", "/a/b & \"c\".so"));
  // XML attribute normalisation turns a raw tab into a space, so this name survives only if the
  // writer and reader together preserve it.
  AddExtEffect(Entry(3, "Tab\there", "/x.so", 42));
  ASSERT_EQ(SaveScannedEffects(path.c_str()), 1);
  // Reading appends to what is there.
  ClearExtEffects();
  // This entry takes index 0, so the two loaded ones are expected at 1 and 2, in file order.
  AddExtEffect(Entry(1, "first", "/first.so"));
  ASSERT_EQ(LoadScannedEffects(path.c_str()), 1);
  ASSERT_EQ(GetExtEffectCount(-1), 3);
  EXPECT_EQ(GetExtEffect(0, -1)->name, "first");
  const ExtEffectEntry* a = GetExtEffect(1, -1);
  EXPECT_EQ(a->type, kEffectTypeVST);
  EXPECT_EQ(a->subType, 0);
  EXPECT_EQ(a->componentId, 0);
  EXPECT_EQ(a->name, "Quote \" and & amp");
  EXPECT_EQ(a->filename, "/a/b & \"c\".so");
  const ExtEffectEntry* b = GetExtEffect(2, -1);
  EXPECT_EQ(b->type, 3);
  EXPECT_EQ(b->componentId, 42);
  EXPECT_EQ(b->name, "Tab\there");
  EXPECT_EQ(b->probedSize, -1);  // entries from the file are probed again before use
}

TEST(ExtEffects, ReaderRules) {
  hmtest::TempFolder folder;
  const std::string path = folder / "fx.xml";
  struct Case {
    const char* what;
    std::string body;
    int result;
    int count;
  };
  std::string many = "<exteffects version=\"100\">";
  for (int i = 0; i < 305; ++i)
    many += "<exteffect type=\"110\" subType=\"0\" componentId=\"0\" name=\"n" + std::to_string(i) +
            "\" filename=\"/f.so\" />";
  many += "</exteffects>";
  // Result and count are checked apart because a failed load can still leave entries: the overfull
  // file returns 0 yet keeps 300. The version is not a condition, as a root without one and a root
  // with 7 both load, and a root with no entries counts as success.
  const Case cases[] = {
      {"305 entries keep the first 300", many, 0, 300},
      {"other elements are skipped",
       "<exteffects><exteffect type=\"110\" name=\"a\"/><other type=\"1\"/>text<!-- c -->"
       "<exteffect type=\"5\" name=\"b\"/></exteffects>",
       1, 2},
      {"another root", "<effects><exteffect type=\"110\"/></effects>", 0, 0},
      {"no parse", "<exteffects><exteffect", 0, 0},
      {"empty root", "<exteffects version=\"7\"/>", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearExtEffects();
    hmtest::TempFolder::WriteFile(path, c.body);
    EXPECT_EQ(LoadScannedEffects(path.c_str()), c.result);
    EXPECT_EQ(GetExtEffectCount(-1), c.count);
  }
  ClearExtEffects();
  EXPECT_EQ(LoadScannedEffects((folder / "missing.xml").c_str()), 0);
  EXPECT_EQ(GetExtEffectCount(-1), 0);

  // Missing numbers read as -1, missing texts as empty.
  hmtest::TempFolder::WriteFile(path, "<exteffects><exteffect name=\"n\"/></exteffects>");
  // The failed load above added nothing, so the new entry sits at index 0 without another clear.
  ASSERT_EQ(LoadScannedEffects(path.c_str()), 1);
  const ExtEffectEntry* e = GetExtEffect(0, -1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, -1);
  EXPECT_EQ(e->subType, -1);
  EXPECT_EQ(e->componentId, -1);
  EXPECT_EQ(e->name, "n");
  EXPECT_EQ(e->filename, "");
}

TEST(ExtEffects, LookupsByTypeAndTheFullTable) {
  ClearExtEffects();
  AddExtEffect(Entry(7, "seven", "/7.so"));
  EXPECT_EQ(GetExtEffect(0, kEffectTypeVST), nullptr);
  EXPECT_EQ(GetExtEffect(1, -1), nullptr);
  EXPECT_EQ(GetExtEffect(-1, -1), nullptr);
  AddExtEffect(Entry(kEffectTypeVST, "v0", "/v0.so"));
  AddExtEffect(Entry(7, "seven2", "/72.so"));
  AddExtEffect(Entry(kEffectTypeVST, "v1", "/v1.so"));
  EXPECT_EQ(GetExtEffectCount(-1), 4);
  EXPECT_EQ(GetExtEffectCount(kEffectTypeVST), 2);
  EXPECT_EQ(GetExtEffectCount(8), 0);
  // The index counts within the type: v0 and v1 are at 1 and 3 in the whole table but at 0 and 1
  // among the VST entries.
  EXPECT_EQ(GetExtEffect(0, kEffectTypeVST)->name, "v0");
  EXPECT_EQ(GetExtEffect(1, kEffectTypeVST)->name, "v1");
  // Index 2 is below the total of 4, so the null comes from running out of matching entries.
  EXPECT_EQ(GetExtEffect(2, kEffectTypeVST), nullptr);
  EXPECT_EQ(GetExtEffect(1, 7)->name, "seven2");
  // n is checked against the total count first.
  EXPECT_EQ(GetExtEffect(4, 7), nullptr);

  ClearExtEffects();
  for (int i = 0; i < kMaxExtEffects; ++i) ASSERT_EQ(AddExtEffect(Entry(1, "n", "/n.so")), 1);
  EXPECT_EQ(AddExtEffect(Entry(1, "extra", "/x.so")), 0);
  EXPECT_EQ(GetExtEffectCount(-1), kMaxExtEffects);
  ClearExtEffects();
  EXPECT_EQ(GetExtEffectCount(-1), 0);
  EXPECT_EQ(GetExtEffect(0, -1), nullptr);
}
