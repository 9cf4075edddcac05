/*
 * Checks the readers that turn libxml2 attributes and node texts into numbers, flags, colours and
 * strings. Doc parses a small text and owns the tree, and the tests hand its nodes to the readers.
 * Most checks come in pairs, one for a value that is present and one for a missing attribute or
 * null node, because the default differs from reader to reader.
 */
#include "common/XmlAttributes.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <cstring>
#include <string>

#include "support/ScopedLocale.h"

namespace {

// One parsed in-memory document for the duration of a test.
class Doc {
 public:
  // XML_PARSE_NONET keeps the parser off the network. A text that does not parse leaves FDoc null,
  // which Root passes on and the tests assert against.
  explicit Doc(const std::string& xml)
      : FDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "test.xml", nullptr, XML_PARSE_NONET)) {}
  ~Doc() { xmlFreeDoc(FDoc); }
  xmlNode* Root() const { return FDoc ? xmlDocGetRootElement(FDoc) : nullptr; }

 private:
  // Owns the tree: nodes taken from Root are valid only while this Doc lives.
  xmlDoc* FDoc;
};

// The values are chosen for their edges: mixed case, a leading blank before 42, and "on" and
// "abc", which do not count as true.
const char kElement[] =
    "<e y='y' on='on' abc='abc' ok='Ok' yes='YES' t='true' n=' 42' f='1.5' c='#FF800040'"
    " font='CourierNew' talign='center' tstyle='Italic' al='topleft' fs='bolditalic'/>";

}  // namespace

TEST(XmlAttributes, ReaderTable) {
  HM_USE_LOCALE(locale, "de_DE.UTF-8");
  Doc doc(kElement);
  const xmlNode* e = doc.Root();
  ASSERT_NE(e, nullptr);
  struct Case {
    const char* name;
    int boolValue;
    int intValue;
    int found;
  } cases[] = {
      {"y", 1, 0, 1},     {"on", 0, 0, 1},  {"abc", 0, 0, 1},    {"ok", 1, 0, 1},
      {"yes", 1, 0, 1},   {"t", 1, 0, 1},   {"n", 0, 42, 1},     {"absent", 0, -1, 0},
  };
  for (const auto& c : cases) {
    // The odd start value shows that found is written in both cases, present and absent. For
    // integers a text that is no number gives 0, but a missing attribute gives -1.
    int found = 7;
    EXPECT_EQ(GetXmlAttrBool(e, c.name, &found), c.boolValue) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
    found = 7;
    EXPECT_EQ(GetXmlAttrInt(e, c.name, &found), c.intValue) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
  }
  EXPECT_FLOAT_EQ(GetXmlAttrFloat(e, "f", nullptr), 1.5f);  // '.' even under a decimal-comma locale
  EXPECT_EQ(GetXmlAttrFloat(e, "absent", nullptr), 0.0f);
  EXPECT_EQ(GetXmlAttrFontFamily(e, "font"), 4);
  EXPECT_EQ(GetXmlAttrFontFamily(e, "absent"), 0);
  EXPECT_EQ(GetXmlAttrTextAlign(e, "talign"), 1);
  // The text style and font style readers number their styles differently: 'Italic' is 2 here,
  // while ParseFontStyle gives 1 for italic.
  EXPECT_EQ(GetXmlAttrTextStyle(e, "tstyle"), 2);
  EXPECT_EQ(GetXmlAttrAlignment(e, "al"), 8);
  EXPECT_EQ(GetXmlAttrAlignment(e, "absent"), -1);
  EXPECT_EQ(GetXmlAttrFontStyle(e, "fs"), 2);
  EXPECT_EQ(GetXmlAttr(e, "absent"), nullptr);
  EXPECT_EQ(GetXmlAttrInt(nullptr, "n", nullptr), -1);
}

TEST(XmlAttributes, ColoursAndStrings) {
  Doc doc(kElement);
  const xmlNode* e = doc.Root();
  ASSERT_NE(e, nullptr);
  unsigned char r = 1, g = 2, b = 3, a = 4;
  int found = 0;
  GetXmlAttrColourBytes(e, "c", &r, &g, &b, &a, &found);
  EXPECT_EQ(found, 1);
  // Comparing the four channels as one byte string checks them in a single step. The length 4 is
  // passed since the literal holds a zero byte.
  EXPECT_EQ(std::string({char(r), char(g), char(b), char(a)}), std::string("\xFF\x80\x00\x40", 4));
  r = 1;
  GetXmlAttrColourBytes(e, "absent", &r, &g, &b, &a, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(r, 1);  // untouched

  float rgba[4];
  GetXmlAttrColour(rgba, e, "absent", nullptr);
  // A missing colour still gets full alpha in the float form, whereas the byte form leaves its
  // outputs alone and the wxColour form ends up not Ok.
  EXPECT_EQ(rgba[3], 1.0f);
  GetXmlAttrColour(rgba, e, "c", nullptr);
  EXPECT_FLOAT_EQ(rgba[0], 1.0f);

  wxColour colour;
  GetXmlAttrWxColour(colour, e, "c", nullptr);
  ASSERT_TRUE(colour.IsOk());
  EXPECT_EQ(colour.Alpha(), 0x40);
  GetXmlAttrWxColour(colour, e, "absent", nullptr);
  EXPECT_FALSE(colour.IsOk());

  wxString text = "old";
  GetXmlAttrString(text, e, "font", &found);
  EXPECT_EQ(text, "CourierNew");
  GetXmlAttrString(text, e, "absent", &found);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(found, 0);

  // 8,190 ASCII bytes and a two-byte character: the cut at 8,191 bytes drops
  // the whole character.
  Doc longDoc("<e v='" + std::string(8190, 'a') + "\xC3\xA9'/>");
  GetXmlAttrString(text, longDoc.Root(), "v", nullptr);
  EXPECT_EQ(text.length(), 8190u);
}

TEST(XmlAttributes, NodeTextAndPropertyLists) {
  Doc doc("<plist><dict><key>Track ID</key><integer>-17x</integer><true/><data/></dict></plist>");
  const xmlNode* plist = doc.Root();
  ASSERT_NE(plist, nullptr);
  // The document has no blanks between its tags, so children and next land on elements and never
  // on whitespace text nodes.
  const xmlNode* dict = plist->children;
  const xmlNode* key = dict->children;
  const xmlNode* integer = key->next;
  const xmlNode* yes = integer->next;
  const xmlNode* data = yes->next;

  EXPECT_EQ(GetPlistNodeKind(plist), 100);
  EXPECT_EQ(GetPlistNodeKind(dict), 4);
  EXPECT_EQ(GetPlistNodeKind(key), 1);
  EXPECT_EQ(GetPlistNodeKind(integer), 2);
  EXPECT_EQ(GetPlistNodeKind(yes), 8);
  EXPECT_EQ(GetPlistNodeKind(nullptr), 0);
  EXPECT_EQ(IsXmlTrueNode(yes), 1);
  EXPECT_EQ(IsXmlTrueNode(key), 0);

  // Parsing stops at the first character that is not a digit, so "-17x" is -17; "Track ID" has no
  // leading number and gives 0.
  EXPECT_EQ(GetXmlNodeInt(integer), -17);
  EXPECT_EQ(GetXmlNodeInt(key), 0);
  EXPECT_EQ(GetXmlNodeInt(nullptr), 0);
  wxString text = "unchanged";
  // An empty or null node keeps the old text, unlike GetXmlAttrString, which clears it.
  GetXmlNodeText(data, text);
  EXPECT_EQ(text, "unchanged");
  GetXmlNodeText(nullptr, text);
  EXPECT_EQ(text, "unchanged");
  GetXmlNodeText(key, text);
  EXPECT_EQ(text, "Track ID");
}
