/*
 * Checks the XML file layer in both directions: reading through a tree or a stream of elements,
 * and writing through escaping and an atomic output file. Files are made in a TempFolder, and
 * LogCapture holds the messages, so that a result and its log line are checked together. Hostile
 * documents must not pull in text from outside themselves. The escaping tests compare the
 * different entry points with one another and feed the result back to the parser.
 */
#include "common/XmlFile.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/string.h>

#include <locale>
#include <string>
#include <vector>

#include "common/QVAtomicFile.h"
#include "common/XmlAttributes.h"
#include "support/AwkwardTexts.h"
#include "support/LogCapture.h"
#include "support/ScopedLocale.h"
#include "support/TempFolder.h"

using hmtest::TempFolder;

namespace {

// Six bytes per source byte is enough room, as the longest replacements, such as &quot; and
// &#x09;, are six long; the extra byte is the terminator. EXPECT is used because ASSERT cannot
// return from a function with a result.
std::string Escape(const std::string& source) {
  std::vector<char> out(source.size() * 6 + 1);
  EXPECT_EQ(EscapeXmlText(source.c_str(), out.data(), static_cast<int>(out.size())), 1);
  return out.data();
}

}  // namespace

TEST(XmlFile, OpenChecksTheRootAndLogsWhy) {
  TempFolder dir;
  struct Case {
    const char* file;
    const char* content;  // null: no file at all
    int result;
    const char* logged;   // null: nothing logged
  } cases[] = {
      {"good.xml", "<list version='100'><song/></list>", 1, nullptr},
      {"root.xml", "<other version='100'/>", 0, "error: XML root node is NOT 'list' in '"},
      {"empty.xml", "", 0, "error: XML not parsed successfully '"},
      {"broken.xml", "<list><song></list>", 0, "error: XML not parsed successfully '"},
      {"missing.xml", nullptr, 0, nullptr},
  };
  for (const auto& c : cases) {
    const std::string path = dir / c.file;
    if (c.content) TempFolder::WriteFile(path, c.content);
    // A capture per row, so that messages of an earlier row cannot be counted here.
    hmtest::LogCapture log;
    // Neither pointer starts out null, so the null checks below prove that a failed open resets
    // both outputs.
    xmlDoc* doc = reinterpret_cast<xmlDoc*>(1);
    xmlNode* node = reinterpret_cast<xmlNode*>(1);
    EXPECT_EQ(OpenXmlFile(path.c_str(), "list", &doc, &node, 0), c.result) << c.file;
    const auto messages = log.Messages();
    if (c.logged) {
      ASSERT_EQ(messages.size(), 1u) << c.file;
      EXPECT_EQ(messages[0], std::string(c.logged) + path + "'");
    } else {
      // A missing file is a quiet failure, unlike one that exists but does not parse or has the
      // wrong root.
      EXPECT_TRUE(messages.empty()) << c.file;
    }
    if (c.result) {
      ASSERT_NE(node, nullptr);
      EXPECT_STREQ(reinterpret_cast<const char*>(node->name), "list");
      // Only a successful open hands over a document, which the caller then closes; the node
      // belongs to that document.
      CloseXmlFile(doc);
    } else {
      EXPECT_EQ(doc, nullptr) << c.file;
      EXPECT_EQ(node, nullptr) << c.file;
    }
  }
}

TEST(XmlFile, DescendGivesTheRootsFirstChildOfAnyKind) {
  TempFolder dir;
  TempFolder::WriteFile(dir / "a.xml", "<list>\n  <song/></list>");
  xmlDoc* doc = nullptr;
  xmlNode* node = nullptr;
  ASSERT_EQ(OpenXmlFile((dir / "a.xml").c_str(), "list", &doc, &node, 1), 1);
  ASSERT_NE(node, nullptr);
  // The line break and blanks before <song/> form a text node of their own, so callers that
  // descend must skip nodes that are not elements.
  EXPECT_EQ(node->type, XML_TEXT_NODE);
  EXPECT_STREQ(reinterpret_cast<const char*>(node->next->name), "song");
  CloseXmlFile(doc);
  EXPECT_EQ(OpenXmlFile(nullptr, "list", &doc, &node, 0), 0);
}

TEST(XmlFile, ExternalEntitiesAreNeverLoaded) {
  TempFolder dir;
  // The files really exist and hold the marker word, so its absence below means they were not
  // loaded rather than not found.
  TempFolder::WriteFile(dir / "secret.txt", "SECRET");
  TempFolder::WriteFile(dir / "outside.dtd", "<!ENTITY leak 'SECRET'>");
  struct Case {
    std::string xml;
    bool mustOpen;  // false: refusing the whole document is fine too
  } cases[] = {
      {"<!DOCTYPE list [\n"
       "  <!ENTITY file SYSTEM 'file://" + dir / "secret.txt" + "'>\n"
       "  <!ENTITY net SYSTEM 'http://127.0.0.1:9/x'>\n"
       "]>\n<list><a>&file;</a><b>&net;</b></list>",
       true},
      {"<!DOCTYPE list [ <!ENTITY % dtd SYSTEM 'file://" + dir / "outside.dtd" + "'> %dtd; ]>\n"
       "<list><c>&leak;</c></list>",
       false},
      {"<!DOCTYPE list SYSTEM 'file://" + dir / "outside.dtd" + "'>\n<list><c>&leak;</c></list>", false},
  };
  for (const auto& c : cases) {
    TempFolder::WriteFile(dir / "evil.xml", c.xml);
    xmlDoc* doc = nullptr;
    xmlNode* root = nullptr;
    const int opened = OpenXmlFile((dir / "evil.xml").c_str(), "list", &doc, &root, 0);
    // The first document declares its entities inside itself, so it is well formed without loading
    // them and has to open. The other two take the entity from an outside file, which may make the
    // parser refuse them.
    if (c.mustOpen) {
      EXPECT_EQ(opened, 1) << c.xml;
    }
    if (!opened) continue;
    for (const xmlNode* n = root->children; n; n = n->next) {
      wxString text;
      GetXmlNodeText(n, text);
      EXPECT_EQ(text.Find("SECRET"), wxNOT_FOUND) << c.xml;
    }
    CloseXmlFile(doc);
  }
}

namespace {

// What ReadXmlFileElements handed over, one line per element.
void CollectElement(void* user, int depth, const char* name, const char* const* attributes,
                    int count) {
  // Depth starts the line, so the expected list also shows the nesting.
  std::string line = std::to_string(depth) + " " + name;
  // The attributes are a flat list of name and value pairs, and count is the number of pairs: pair
  // i is at 2 * i and 2 * i + 1.
  for (int i = 0; i < count; ++i) line += std::string(" ") + attributes[2 * i] + "=" + attributes[2 * i + 1];
  // The user pointer must be the vector passed to ReadXmlFileElements; the cast cannot check this.
  static_cast<std::vector<std::string>*>(user)->push_back(line);
}

}  // namespace

TEST(XmlFile, StreamedElementsComeWithDecodedAttributes) {
  TempFolder dir;
  const std::string path = dir / "db.xml";
  // The entity is decoded in two steps: its declaration turns &#38;#38; into &#38;, and the
  // reference to it turns that into a plain ampersand.
  TempFolder::WriteFile(path,
                        "<!DOCTYPE list [ <!ENTITY band 'Rock &#38;#38; Roll'> ]>\r\n"
                        "<list version='100'>\r\n<song name='&band; &lt;&#x41;&gt;' n='1'/>\r\n"
                        "<!-- note --><dir><song name='in'>text</song></dir><empty/></list>\r\n");
  std::vector<std::string> seen;
  ASSERT_EQ(ReadXmlFileElements(path.c_str(), "list", CollectElement, &seen), 1);
  // The root is not handed over, and its children have depth 1. The comment, the element text and
  // the line breaks produce no entries.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 song name=Rock & Roll <A> n=1", "1 dir",
                                            "2 song name=in", "1 empty"}));

  struct Case {
    const char* file;
    const char* content;  // null: no file at all
    const char* logged;   // null: nothing logged
  } failures[] = {
      {"root.xml", "<other><song/></other>", "error: XML root node is NOT 'list' in '"},
      {"cut.xml", "<list><song a='1'/><song", "error: XML not parsed successfully '"},
      {"empty.xml", "", "error: XML not parsed successfully '"},
      {"missing.xml", nullptr, nullptr},
  };
  for (const auto& c : failures) {
    const std::string file = dir / c.file;
    if (c.content) TempFolder::WriteFile(file, c.content);
    hmtest::LogCapture log;
    // Drops the elements of the previous row. What arrives before a failure is not checked, so
    // callers should not take a failed read to mean that the callback was never called.
    seen.clear();
    EXPECT_EQ(ReadXmlFileElements(file.c_str(), "list", CollectElement, &seen), 0) << c.file;
    if (c.logged) {
      EXPECT_EQ(log.Messages(), std::vector<std::string>{c.logged + file + "'"}) << c.file;
    } else {
      EXPECT_TRUE(log.Messages().empty()) << c.file;
    }
  }

  // Replacing references must not reach outside the document.
  TempFolder::WriteFile(dir / "outside.dtd", "<!ENTITY leak 'SECRET'>");
  const std::string evil[] = {
      "<!DOCTYPE list [ <!ENTITY % dtd SYSTEM 'file://" + dir / "outside.dtd" + "'> %dtd; ]>\n"
      "<list><c a='&leak;'/></list>",
      "<!DOCTYPE list SYSTEM 'file://" + dir / "outside.dtd" + "'>\n<list><c a='&leak;'/></list>",
      "<!DOCTYPE list [ <!ENTITY f SYSTEM 'file://" + dir / "outside.dtd" + "'> ]>\n"
      "<list><c a='x'/>&f;</list>",
  };
  for (const auto& xml : evil) {
    TempFolder::WriteFile(path, xml);
    hmtest::LogCapture quiet;
    seen.clear();
    // The result is ignored on purpose: refusing the document and reading it without the entity
    // are both accepted, as long as the marker word reaches no element.
    ReadXmlFileElements(path.c_str(), "list", CollectElement, &seen);
    for (const auto& line : seen) EXPECT_EQ(line.find("SECRET"), std::string::npos) << xml;
  }
}

TEST(XmlFile, EscapeTable) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"a<b & c", "a&lt;b &amp; c"},
      {"say \"hi\" it's >", "say &quot;hi&quot; it&#39;s &gt;"},
      {"t\tl\nc\r", "t&#x09;l&#x0A;c&#x0D;"},
      {"bell\x07x\x1F", "bell x "},
      {"Bj\xC3\xB6rk \xF0\x9F\x8E\xB5", "Bj\xC3\xB6rk \xF0\x9F\x8E\xB5"},  // valid UTF-8 stays
      {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c", "abc"},                           // U+FFFE, U+FFFF dropped
      {"end\xEF", "end\xEF\xBF\xBD"},                                         // lone lead byte at the end
      {"x\x80y", "x\xEF\xBF\xBDy"},                                           // stray continuation byte
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},                                   // cut sequence: one U+FFFD
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                               // overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},               // encoded surrogate
      {"", ""},
  };
  // Tab, line feed and carriage return become character references, since a parser would turn them
  // into blanks inside an attribute. Other control characters have no legal form in XML 1.0 and
  // become a blank.
  for (const auto& c : cases) EXPECT_EQ(Escape(c.source), c.expected) << c.source;

  char small[8];
  // "ab&amp;" takes 7 bytes and the terminator the eighth, so "cd" is left out. The result 0
  // reports the cut, but the buffer holds a terminated text without a broken reference.
  EXPECT_EQ(EscapeXmlText("ab&cd", small, sizeof small), 0);
  EXPECT_STREQ(small, "ab&amp;");
  // "abc", the two-byte letter and the terminator would need 6 bytes, one more than the 5 given.
  EXPECT_EQ(EscapeXmlText("abc\xC3\xB6", small, 5), 0);
  EXPECT_STREQ(small, "abc");  // never half a character
}

// A toolkit string is escaped as its UTF-8 form is, whatever it holds.
TEST(XmlFile, ToolkitStringsEscapeAsTheirUtf8Form) {
  for (const wxString& text : hmtest::AwkwardTexts()) {
    // The prefix holds a quote to show that appending leaves the text already there unescaped.
    std::string direct = "k=\"";
    AppendXmlEscaped(direct, text);
    std::string viaUtf8 = "k=\"";
    AppendXmlEscaped(viaUtf8, text.utf8_str().data());
    EXPECT_EQ(direct, viaUtf8) << text.utf8_str().data();
  }
}

// UTF-8 of a known length escapes as the same bytes as a C string would,
// never reading past its end; the three-byte form of a surrogate is refused
// whole.
TEST(XmlFile, Utf8OfAKnownLengthEscapesAsACString) {
  std::vector<std::string> sources = {"", "plain", "\xC3\xA9t\xC3\xA9", "a\0b"};
  // Starts at 1, because a zero byte would end the C string early and the two sides would see
  // different texts.
  for (int b = 1; b < 256; ++b) {
    sources.push_back(std::string(1, static_cast<char>(b)));
    // A lead byte followed by each value covers valid continuations as well as cut sequences.
    sources.push_back("\xE2" + std::string(1, static_cast<char>(b)));
    sources.push_back("\xF0\x9F" + std::string(1, static_cast<char>(b)) + "z");
  }
  for (const std::string& source : sources) {
    // The byte 0xED can begin an encoded surrogate, which this function refuses; that case has its
    // own checks below.
    if (source.find("\xED") != std::string::npos) continue;
    std::string direct = "k=\"";
    EXPECT_EQ(AppendXmlEscapedUtf8(direct, source), 1);
    std::string viaCString = "k=\"";
    AppendXmlEscaped(viaCString, source.c_str());
    EXPECT_EQ(direct, viaCString) << source;
  }
  // A view ending inside a character: the bytes after it are not looked at.
  const std::string euro = "x\xE2\x82\xAC";
  std::string cut;
  // The view ends after 0xE2 0x82, but the byte that completes the euro sign follows in memory. A
  // read past the end would give the euro sign instead of U+FFFD.
  AppendXmlEscapedUtf8(cut, std::string_view(euro).substr(0, 3));
  EXPECT_EQ(cut, "x\xEF\xBF\xBD");
  std::string refused = "kept";
  // The literal is split because a 'b' directly after \x80 would be read as part of the hex
  // escape. A refusal leaves the target as it was, with no "a" appended.
  EXPECT_EQ(AppendXmlEscapedUtf8(refused, "a\xED\xA0\x80" "b"), 0);
  EXPECT_EQ(refused, "kept");
  std::string hangul;
  // U+D7FF, the last character before the surrogates: it shares their lead byte but must pass.
  EXPECT_EQ(AppendXmlEscapedUtf8(hangul, "\xED\x9F\xBF"), 1);
  EXPECT_EQ(hangul, "\xED\x9F\xBF");
}

TEST(XmlFile, EveryEscapedTextReadsBack) {
  // Each byte value alone and after a lead byte: the escaped text must always
  // parse, in an attribute and in element content.
  std::vector<std::string> sources;
  for (int b = 1; b < 256; ++b) {
    sources.push_back(std::string(1, static_cast<char>(b)));
    sources.push_back("\xE2" + std::string(1, static_cast<char>(b)));
    sources.push_back("\xF0\x9F" + std::string(1, static_cast<char>(b)) + "z");
  }
  for (const std::string& s : sources) {
    const std::string escaped = Escape(s);
    // The same text goes between double quotes and into element content, so a single escaping has
    // to suit both places.
    const std::string xml = "<a v=\"" + escaped + "\">" + escaped + "</a>";
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << "bytes: " << s;
    xmlFreeDoc(doc);
  }
}

TEST(XmlFile, WriterStartAndNumbersUnderAnyLocale) {
  // Both the C locale and the C++ global locale are switched. A new stream takes the global one,
  // and that would write 0,5 and 12.345 unless the writer sets its own.
  HM_USE_LOCALE(locale, "de_DE.UTF-8");
  std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  TempFolder dir;
  const std::string path = dir / "out.xml";
  {
    // The block ends the writer's life before the file is read back.
    QVAtomicFile out;
    ASSERT_EQ(OpenXmlWriterA(out, path.c_str()), 1);
    out << "<root version=\"100\" a=\"" << 0.5f << "\" b=\"" << 120.0 << "\" n=\"" << 12345 << "\"/>\n";
    ASSERT_EQ(out.Commit(), 1);
  }
  std::locale::global(previous);
  // The writer puts a byte order mark and the declaration first. Floating-point values get four
  // decimals, and the integer stays without digit grouping.
  EXPECT_EQ(TempFolder::ReadFile(path),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
            "<!-- Halvorsmere data file -->\n"
            "<root version=\"100\" a=\"0.5000\" b=\"120.0000\" n=\"12345\"/>\n");

  QVAtomicFile out;
  hmtest::LogCapture log;
  // The folder does not exist, so opening fails at once and not later at Commit.
  EXPECT_EQ(OpenXmlWriter(out, wxString::FromUTF8((dir / "no/such/folder.xml").c_str())), 0);
  EXPECT_TRUE(log.Contains("error: cannot create a file next to"));
}
