#pragma once
// Elements a skin adds itself, with an action starting with "_": named groups
// (tab sets, up to 10 per skin, g_skinGroups) and named controls (up to 3,000,
// g_namedControls, the slot index being the control id, deck -1). They live
// until the next skin load empties both tables. Names are the action cut to
// 63 characters. GUI thread only.
#include <string>

class QVAttributeBag;
class QVCustomGroup;
class SkinLoaderGroup;
class wxWindow;

// Creates or updates the element of that element name (a control type
// keyword) and action: a group is returned (the loader reads its children
// into it), a control is loaded and its handlers go into script; null for a
// control, an unknown keyword, a full table, a type without a class or no
// parent window.
QVCustomGroup* CreateSkinElement(const char* elementName, const char* action,
                                 QVAttributeBag* bag, wxWindow* parent, wxWindow* window,
                                 std::string* script);
// Index of the named group / control with exactly this name, or -1.
int FindSkinGroupByName(const char* name);
int FindSkinControlByName(const char* name);
// The same, as the skin script's getGroupId and getControlId ask.
int FindSkinGroupId(const char* name);
int FindSkinControlId(const char* name);
// The loader's view of a named group (null for null); valid while the group
// is in g_skinGroups.
SkinLoaderGroup* GetSkinLoaderGroup(QVCustomGroup* group);
