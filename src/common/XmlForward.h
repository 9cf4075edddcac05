#pragma once
// The libxml2 types our XML helpers take, declared without its headers. These
// repeat libxml2's own typedefs exactly, so both may be seen together.
struct _xmlNode;
struct _xmlDoc;
typedef struct _xmlNode xmlNode;
typedef struct _xmlDoc xmlDoc;
typedef unsigned char xmlChar;
