#pragma once
// Conversions between toolkit strings and the C texts of the engine, the XML
// readers and the file formats. The local code page is UTF-8 on this system.
// Only forward declarations here: the toolkit headers stay in the .cpp.
#include "platform/Registry.h"

class wxString;
class wxColour;

// Size in bytes of the UTF-16 buffer that WxToUTF16 fills.
constexpr int kWxUtf16BufferBytes = 2048;

void WxFromUTF8(wxString& out, const char* text);
// Empties out, then writes the UTF-8 text cut to size - 1 bytes (never inside
// a character) and a terminator.
void WxToUTF8(const wxString& text, char* out, int size);
void WxToLocal(const wxString& text, char* out, int size);
// Writes UTF-16 units and a zero unit into out (kWxUtf16BufferBytes bytes).
// Returns the bytes written without the terminator, or -1 with out emptied
// when the text and its terminator do not fit.
int WxToUTF16(const wxString& text, char16_t* out);
// More than 2,047 units gives the empty text.
void WxFromUTF16(wxString& out, const char16_t* text);
// "name.ext" of a path; "name." when the file has no extension.
void GetFullFileName(const wxString& path, wxString& out);
// "file://localhost/..." or "file:///..." to an absolute path; %-escapes are
// decoded as UTF-8. Anything else, or an escape giving a NUL byte, gives "".
void FileURLToPath(const wxString& url, wxString& out);
// There are no short path forms here: writes the path as UTF-8 and returns 1.
int GetShortPathANSI(const wxString& path, char* out, int size);
// No registry here: returns 0 and an empty text.
int ReadRegistryString(platform::HKEY root, const wxString& subkey, const wxString& name,
                       wxString& out);
void WxColourToFloats(const wxColour& colour, float* rgba);
void WxColourAlpha(const wxColour& colour, unsigned char* alpha);
