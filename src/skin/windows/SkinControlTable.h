#pragma once
// The control table: every skin control of the program by slot, and the
// other program-wide tables of skin objects. The control of action id n sits
// in slot n when the action is global and in slot (deck + 1) * 423 + n for
// decks 0 to 3; controls built in code take the first empty slot from 424 up.
// A null slot means no such control. The table never owns the controls (they
// are child windows). GUI thread only.
class QVCustomControl;
class QVCustomGroup;

constexpr int kControlTableSize = 3000;
constexpr int kDeckSlotStride = 423;
constexpr int kFirstCodeControlSlot = 424;
constexpr int kMaxSkinGroups = 10;

extern QVCustomControl* g_controls[kControlTableSize];
// Controls a skin names itself (by slot index as control id).
extern QVCustomControl* g_namedControls[kControlTableSize];
// Groups a skin declares by name, and the main group of the main window.
extern QVCustomGroup* g_skinGroups[kMaxSkinGroups];
extern QVCustomGroup* g_mainGroup;

// The slot rule: deck -1 for a global control.
constexpr int ControlSlot(int controlId, int deck) { return (deck + 1) * kDeckSlotStride + controlId; }

// The first empty slot from 424 up, -1 when the table is full.
int FindFreeControlSlot();
// The control of the named skin action for a deck (-1: the global control);
// null when the action is unknown or the table holds no such control.
QVCustomControl* FindActionControl(const char* actionName, int deck);
// Empties the control table, the named-control table, the skin groups and
// the main-group slot (deletes nothing).
void ClearSkinControlTables();
