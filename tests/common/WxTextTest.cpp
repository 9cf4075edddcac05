/*
 * Checks the conversions between wxString and plain UTF-8, UTF-16 and local text, then the helpers
 * for file names, file URLs, registry values and colours. Most tests reuse one output string or
 * buffer from call to call, so a refused input must also clear what the previous call left there.
 * Size limits are tested on both sides of the edge.
 */
#include "common/WxText.h"

#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <cstring>
#include <string>

TEST(WxText, Utf8RoundTripAndBoundedCopies) {
  wxString s;
  WxFromUTF8(s, "Bj\xC3\xB6rk \xE2\x82\xAC");  // "Björk €"
  EXPECT_EQ(s.length(), 7u);
  WxFromUTF8(s, nullptr);
  EXPECT_TRUE(s.empty());

  WxFromUTF8(s, "Bj\xC3\xB6rk");
  char out[64];
  WxToUTF8(s, out, sizeof out);
  EXPECT_STREQ(out, "Bj\xC3\xB6rk");
  // Cut to the buffer less one byte, never inside a character: "Bj" + "ö" needs 4.
  char small[4] = "xyz";
  WxToUTF8(s, small, sizeof small);
  EXPECT_STREQ(small, "Bj");
  // The local form is expected to equal the UTF-8 bytes here.
  WxToLocal(s, out, sizeof out);
  EXPECT_STREQ(out, "Bj\xC3\xB6rk");
  WxToUTF8(wxString(), out, sizeof out);
  EXPECT_STREQ(out, "");
}

TEST(WxText, Utf16BufferLimits) {
  char16_t buffer[kWxUtf16BufferBytes / 2];
  wxString s = wxString::FromUTF8("a\xF0\x9F\x8E\xB5");  // "a" + a note outside the BMP
  // The result counts bytes without the terminator: 'a' is one unit and the note a surrogate pair,
  // so 3 * 2 = 6. The pair starts with 0xD83C, and the terminator lands at index 3.
  EXPECT_EQ(WxToUTF16(s, buffer), 6);  // three units
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(buffer[1], 0xD83C);
  EXPECT_EQ(buffer[3], 0);

  wxString back;
  WxFromUTF16(back, buffer);
  EXPECT_EQ(back, s);

  // 1,023 units and the terminator fill 2,048 bytes exactly; 1,024 do not fit.
  EXPECT_EQ(WxToUTF16(wxString(1023, 'x'), buffer), 2046);
  // A text that does not fit is not cut: the call gives -1 and leaves an empty buffer.
  EXPECT_EQ(WxToUTF16(wxString(1024, 'x'), buffer), -1);
  EXPECT_EQ(buffer[0], 0);

  // Reading has its own limit, apart from the write buffer: 2,047 units are accepted, while 2,048
  // give an empty string.
  std::u16string longText(2048, u'y');
  WxFromUTF16(back, longText.c_str());
  EXPECT_TRUE(back.empty());
  std::u16string fits(2047, u'y');
  WxFromUTF16(back, fits.c_str());
  EXPECT_EQ(back.length(), 2047u);
  WxFromUTF16(back, nullptr);
  EXPECT_TRUE(back.empty());
}

TEST(WxText, FileNamesAndUrls) {
  wxString out;
  GetFullFileName("/music/set/track.mp3", out);
  EXPECT_EQ(out, "track.mp3");
  GetFullFileName("/music/set/README", out);
  // The dot stays even when the name has no extension.
  EXPECT_EQ(out, "README.");

  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"file://localhost/C:/Music/a%20b.mp3", "/C:/Music/a b.mp3"},
      {"file://localhost/home/dj/a%20b.mp3", "/home/dj/a b.mp3"},
      {"file:///home/dj/x.mp3", "/home/dj/x.mp3"},
      {"FILE://LOCALHOST/home/dj/y.mp3", "/home/dj/y.mp3"},
      {"file:///home/dj/B%C3%B6rk.mp3", "/home/dj/B\xC3\xB6rk.mp3"},
      {"file:///home/dj/track%4", "/home/dj/track4"},  // a '%' among the last two is dropped
      {"file:///home/dj/a%00b.mp3", ""},               // a NUL byte is refused
      {"http://example.invalid/x.mp3", ""},
      {"file://localhost", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    FileURLToPath(wxString::FromUTF8(c.url), out);
    EXPECT_EQ(out.utf8_string(), std::string(c.path)) << c.url;
  }
}

TEST(WxText, PlatformForms) {
  char out[64];
  EXPECT_EQ(GetShortPathANSI("/home/dj/long name.mp3", out, sizeof out), 1);
  EXPECT_STREQ(out, "/home/dj/long name.mp3");

  // The stale value shows that a failed read clears the string as well as returning 0.
  wxString value = "stale";
  EXPECT_EQ(ReadRegistryString(platform::HKEY_LOCAL_MACHINE, "Software\\VST", "VSTPluginsPath", value), 0);
  EXPECT_TRUE(value.empty());

  float rgba[4];
  WxColourToFloats(wxColour(255, 0, 51, 128), rgba);
  EXPECT_FLOAT_EQ(rgba[0], 1.0f);
  // Channels are divided by 255, so 51 becomes 0.2.
  EXPECT_FLOAT_EQ(rgba[2], 0.2f);
  EXPECT_FLOAT_EQ(rgba[3], 128 / 255.0f);
  unsigned char alpha = 0;
  WxColourAlpha(wxColour(1, 2, 3, 77), &alpha);
  EXPECT_EQ(alpha, 77);
}
