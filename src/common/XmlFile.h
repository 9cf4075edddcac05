#pragma once
// Opening the system's XML files with a check of their root element, escaping
// text for the writers, and the common start of every XML file we write.
#include <string>
#include <string_view>

#include "common/XmlForward.h"

class QVAtomicFile;
class wxString;

// Opens and parses the file at path (UTF-8). On success stores the document in
// *holder and sets *node to the root element, or with descend non-zero to the
// root's first child (of any kind); returns 1. The caller walks the nodes and
// then calls CloseXmlFile. On failure returns 0 with *holder and *node null; a
// document that does not parse, has no root or has another root is logged.
// Nothing is ever fetched from the network and external entities are never
// loaded or expanded.
int OpenXmlFile(const char* path, const char* rootName, xmlDoc** holder, xmlNode** node,
                int descend);
void CloseXmlFile(xmlDoc* document);
// The parsed document of the file at path, under the same rules, or null when
// it is missing, unreadable or does not parse; nothing is logged. Free it
// with CloseXmlFile.
xmlDoc* ReadXmlDocument(const char* path);

// Called by ReadXmlFileElements for each element inside the root, in document
// order; depth is 1 for the root's children. name is the element's local name;
// attributes holds count name/value pairs (attributes[2 * i] the name,
// attributes[2 * i + 1] the value), UTF-8 and NUL-terminated, references
// already replaced. The texts live only during the call.
using XmlElementHandler = void (*)(void* user, int depth, const char* name,
                                   const char* const* attributes, int count);

// Reads the file at path (UTF-8) without building a tree, for files too large
// to hold as one: checks the root like OpenXmlFile and hands every element
// below it to handler. 1 when the whole file was read; 0 for a missing file
// (silently) and for a file that does not parse or has another root (logged as
// OpenXmlFile does). On 0 the handler may already have seen some elements, so
// the caller keeps nothing it collected. The same safety rules as OpenXmlFile.
int ReadXmlFileElements(const char* path, const char* rootName, XmlElementHandler handler,
                        void* user);
// The same for readers that judge the root themselves: the root element comes
// to handler as well (depth 0), the whole file is always read and nothing is
// logged. 1 when the file parsed (it may have no root element at all); 0 when
// it is missing, unreadable or does not parse.
int StreamXmlFileElements(const char* path, XmlElementHandler handler, void* user);

// Writes source (NUL-terminated UTF-8) escaped for XML text and attribute
// values into destination: quote, ampersand, apostrophe and angle brackets
// become entities, tab, line feed and carriage return character references,
// other control bytes a blank; U+FFFE and U+FFFF are dropped and malformed
// UTF-8 becomes U+FFFD, so the output always reads back. Six bytes per source
// byte plus one always suffice. Returns 1; 0 when destinationSize was too small
// (the output then ends at the last whole character that fit). The result is
// always NUL-terminated when destinationSize > 0.
int EscapeXmlText(const char* source, char* destination, int destinationSize);
// Appends source (NUL-terminated UTF-8) escaped as EscapeXmlText does, whole.
void AppendXmlEscaped(std::string& out, const char* source);
// The same for a toolkit string: its UTF-8 form escaped, in one pass.
void AppendXmlEscaped(std::string& out, const wxString& text);
// The same for UTF-8 text of a known length (up to a NUL in it). 0, with
// nothing appended, when it holds the three-byte form of a surrogate, which
// only the toolkit string it came from can write as before.
int AppendXmlEscapedUtf8(std::string& out, std::string_view text);

// Opens out on path and writes the common file start: the UTF-8 byte-order
// mark, the XML declaration and one comment line, each ending in a line feed,
// or with crlf non-zero in a carriage return and a line feed (the files that
// were always written that way keep their line ends). Floating-point numbers
// written afterwards read 120.0000. Returns 1, or 0 when the file cannot be
// created (nothing written). The caller writes the rest and calls
// out.Commit().
int OpenXmlWriter(QVAtomicFile& out, const wxString& path, int crlf = 0);
// The file start OpenXmlWriter writes with line feeds, for documents built in
// memory.
const char* GetXmlFileStart();
int OpenXmlWriterA(QVAtomicFile& out, const char* path, int crlf = 0);
