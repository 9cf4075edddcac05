#pragma once
// Typed readers of the attributes and text of libxml2 element nodes. "found",
// when given, is set to 0 first and to 1 when the attribute exists; a missing
// attribute gives the documented default. Stateless; readers never log.
#include <memory>

#include "common/XmlForward.h"

class wxString;
class wxColour;

// Longest attribute text GetXmlAttrString keeps, in bytes.
constexpr int kXmlAttrStringMaxBytes = 8191;

// The raw UTF-8 value or null; free it with xmlFree (or hold it in XmlText).
xmlChar* GetXmlAttr(const xmlNode* node, const char* name);
// Owns a text that libxml2 allocated.
struct XmlTextFree {
  void operator()(xmlChar* text) const;
};
using XmlText = std::unique_ptr<xmlChar, XmlTextFree>;
inline const char* XmlChars(const XmlText& text) { return reinterpret_cast<const char*>(text.get()); }
// Empty when absent; cut to kXmlAttrStringMaxBytes at a character boundary.
void GetXmlAttrString(wxString& out, const xmlNode* node, const char* name, int* found);
// C atoi of the value; -1 when absent.
int GetXmlAttrInt(const xmlNode* node, const char* name, int* found);
// 1 for OK, YES, Y or TRUE in any case; 0 for anything else and when absent.
int GetXmlAttrBool(const xmlNode* node, const char* name, int* found);
// The three readings above of a value already in hand (null: absent), for
// readers that stream a file instead of walking nodes.
void XmlValueString(wxString& out, const char* value);
int XmlValueInt(const char* value);
int XmlValueBool(const char* value);
// C atof of the value; 0 when absent.
float GetXmlAttrFloat(const xmlNode* node, const char* name, int* found);
// "#RRGGBB[AA]" into four bytes; the bytes are left alone when absent.
void GetXmlAttrColourBytes(const xmlNode* node, const char* name, unsigned char* r,
                           unsigned char* g, unsigned char* b, unsigned char* a, int* found);
// Four floats 0..1; opaque black when absent.
void GetXmlAttrColour(float* rgba, const xmlNode* node, const char* name, int* found);
// An unset colour when absent.
void GetXmlAttrWxColour(wxColour& out, const xmlNode* node, const char* name, int* found);
// A null text gives an unset colour.
wxColour WxColourFromHex(const char* text);
// "times" 1, "small" 2, "courier" 3, "couriernew" 4, "symbol" 5, else 0.
int GetXmlAttrFontFamily(const xmlNode* node, const char* name);
// "CENTER" 1, "RIGHT" 2, else 0 (any case).
int GetXmlAttrTextAlign(const xmlNode* node, const char* name);
// "bold" 1, "italic" 2, "underline" 4, else 0 (any case; one style only).
int GetXmlAttrTextStyle(const xmlNode* node, const char* name);
// ParseAlignment / ParseFontStyle of the value; -1 when absent.
int GetXmlAttrAlignment(const xmlNode* node, const char* name);
int GetXmlAttrFontStyle(const xmlNode* node, const char* name);

// 1 when node is an element with this name (exact, case-sensitive).
int IsXmlElement(const xmlNode* node, const char* name);
// The node's text into out; a null node or one without text leaves out as is.
void GetXmlNodeText(const xmlNode* node, wxString& out);
// The node's text as a decimal number; 0 without digits or node.
int GetXmlNodeInt(const xmlNode* node);
// Property-list helpers: 1 for a node named "true".
int IsXmlTrueNode(const xmlNode* node);
// "plist" 100, "key" 1, "integer" 2, "string" 3, "dict" 4, "array" 5,
// "date" 6, "data" 7, "true"/"false" 8, "real" 9, anything else 0.
int GetPlistNodeKind(const xmlNode* node);
