/*
 * Reads typed values from libxml2 nodes. The typed attribute readers fetch a copy through Attr,
 * hold it in an XmlText that frees it on return, and hand its characters to a parser. The XmlValue
 * functions take the text directly, so node readers and callers without a node share the same
 * rules. Enumerated words go through MatchWord, and the node helpers at the end compare names or
 * read the text content.
 */
#include "common/XmlAttributes.h"

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <strings.h>

#include "common/CNumbers.h"
#include "common/TextHelpers.h"
#include "common/Utf.h"
#include "common/WxText.h"

namespace {

// The attribute's value, with found set as the readers promise.
XmlText Attr(const xmlNode* node, const char* name, int* found) {
  // Cleared before the lookup so that a missing attribute or a null node still gives the caller a
  // defined flag. An attribute that is present but empty sets it to 1.
  if (found) *found = 0;
  XmlText value(GetXmlAttr(node, name));
  if (value && found) *found = 1;
  return value;
}

bool EqualsNoCase(const XmlText& text, const char* word) {
  return text && ::strcasecmp(XmlChars(text), word) == 0;
}

// Index (from 1) of the first word equal to the value ignoring case; 0 for none.
template <std::size_t N>
int MatchWord(const XmlText& text, const char* const (&words)[N], const int (&codes)[N]) {
  // Both arrays must have the same N, and the result is the code beside the word, not its
  // position: "underline" is third but gives 4. An absent attribute matches nothing and gives 0.
  for (std::size_t i = 0; i < N; ++i)
    if (EqualsNoCase(text, words[i])) return codes[i];
  return 0;
}

bool NameIs(const xmlNode* node, const char* name) {
  return node && node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

}  // namespace

// libxml2 can be set to use its own allocator, so its texts go back through xmlFree and not
// through delete.
void XmlTextFree::operator()(xmlChar* text) const { xmlFree(text); }

xmlChar* GetXmlAttr(const xmlNode* node, const char* name) {
  if (!node || !name) return nullptr;
  return xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
}

void XmlValueString(wxString& out, const char* value) {
  out.clear();
  if (!value) return;
  const std::string_view text(value);
  const std::size_t n = Utf8PrefixLength(text, static_cast<std::size_t>(kXmlAttrStringMaxBytes));
  out = wxString::FromUTF8(text.data(), n);
}

// An attribute holding "-1" looks like an absent one here; the found flag of GetXmlAttrInt tells
// them apart.
int XmlValueInt(const char* value) { return value ? ParseCInt(value) : -1; }

int XmlValueBool(const char* value) {
  if (!value) return 0;
  for (const char* word : {"OK", "YES", "Y", "TRUE"})
    if (::strcasecmp(value, word) == 0) return 1;
  return 0;
}

void GetXmlAttrString(wxString& out, const xmlNode* node, const char* name, int* found) {
  // The temporary XmlText lives until the end of the full expression, so the pointer stays valid
  // while XmlValueString reads it.
  XmlValueString(out, XmlChars(Attr(node, name, found)));
}

int GetXmlAttrInt(const xmlNode* node, const char* name, int* found) {
  return XmlValueInt(XmlChars(Attr(node, name, found)));
}

int GetXmlAttrBool(const xmlNode* node, const char* name, int* found) {
  return XmlValueBool(XmlChars(Attr(node, name, found)));
}

float GetXmlAttrFloat(const xmlNode* node, const char* name, int* found) {
  const XmlText value = Attr(node, name, found);
  return value ? static_cast<float>(ParseCDouble(XmlChars(value))) : 0.0f;
}

void GetXmlAttrColourBytes(const xmlNode* node, const char* name, unsigned char* r,
                           unsigned char* g, unsigned char* b, unsigned char* a, int* found) {
  const XmlText value = Attr(node, name, found);
  // One null output pointer leaves the others unwritten as well, though found has already been
  // set.
  if (!value || !r || !g || !b || !a) return;
  ParseHexColour(XmlChars(value), r, g, b, a);
}

void GetXmlAttrColour(float* rgba, const xmlNode* node, const char* name, int* found) {
  // Looked up before rgba is checked, so a call with a null rgba still reports whether the
  // attribute exists.
  const XmlText value = Attr(node, name, found);
  if (!rgba) return;
  if (value) {
    ParseHexColourF(rgba, XmlChars(value));
  } else {
    rgba[0] = rgba[1] = rgba[2] = 0.0f;
    rgba[3] = 1.0f;
  }
}

void GetXmlAttrWxColour(wxColour& out, const xmlNode* node, const char* name, int* found) {
  const XmlText value = Attr(node, name, found);
  out = WxColourFromHex(XmlChars(value));
}

wxColour WxColourFromHex(const char* text) {
  if (!text) return wxColour();
  unsigned char r, g, b, a;
  ParseHexColour(text, &r, &g, &b, &a);
  return wxColour(r, g, b, a);
}

int GetXmlAttrFontFamily(const xmlNode* node, const char* name) {
  const XmlText value = Attr(node, name, nullptr);
  static const char* const kWords[] = {"times", "small", "courier", "couriernew", "symbol"};
  static const int kCodes[] = {1, 2, 3, 4, 5};
  return MatchWord(value, kWords, kCodes);
}

int GetXmlAttrTextAlign(const xmlNode* node, const char* name) {
  const XmlText value = Attr(node, name, nullptr);
  static const char* const kWords[] = {"CENTER", "RIGHT"};
  static const int kCodes[] = {1, 2};
  return MatchWord(value, kWords, kCodes);
}

int GetXmlAttrTextStyle(const xmlNode* node, const char* name) {
  const XmlText value = Attr(node, name, nullptr);
  static const char* const kWords[] = {"bold", "italic", "underline"};
  static const int kCodes[] = {1, 2, 4};
  return MatchWord(value, kWords, kCodes);
}

int GetXmlAttrAlignment(const xmlNode* node, const char* name) {
  const XmlText value = Attr(node, name, nullptr);
  return value ? ParseAlignment(XmlChars(value)) : -1;
}

int GetXmlAttrFontStyle(const xmlNode* node, const char* name) {
  const XmlText value = Attr(node, name, nullptr);
  return value ? ParseFontStyle(XmlChars(value)) : -1;
}

int IsXmlElement(const xmlNode* node, const char* name) {
  // The type is tested as well because libxml2 names its text nodes "text", which would match an
  // element of that name.
  return node && node->type == XML_ELEMENT_NODE && name && NameIs(node, name) ? 1 : 0;
}

void GetXmlNodeText(const xmlNode* node, wxString& out) {
  if (!node) return;
  const XmlText content(xmlNodeGetContent(node));
  // An empty element returns here too, so a caller that reuses one string for several nodes keeps
  // the previous text unless it clears it.
  if (!content || !*content) return;
  WxFromUTF8(out, XmlChars(content));
}

int GetXmlNodeInt(const xmlNode* node) {
  if (!node) return 0;
  const XmlText content(xmlNodeGetContent(node));
  // A missing number gives 0 here, unlike the -1 of GetXmlAttrInt.
  return content ? ParseCInt(XmlChars(content)) : 0;
}

int IsXmlTrueNode(const xmlNode* node) { return NameIs(node, "true") ? 1 : 0; }

int GetPlistNodeKind(const xmlNode* node) {
  // "true" and "false" share kind 8; IsXmlTrueNode tells them apart. Names match case-sensitively
  // and the node type is not checked.
  static const struct {
    const char* name;
    int kind;
  } kKinds[] = {{"plist", 100}, {"key", 1},  {"integer", 2}, {"string", 3}, {"dict", 4},
                {"array", 5},   {"date", 6}, {"data", 7},    {"true", 8},   {"false", 8},
                {"real", 9}};
  for (const auto& k : kKinds)
    if (NameIs(node, k.name)) return k.kind;
  return 0;
}
