#pragma once
// The musical key index the whole system stores and exchanges: 0 none, 1..12
// the major keys A, A#/Bb, B, C, C#/Db, D, D#/Eb, E, F, F#/Gb, G, G#/Ab, 13..24
// the minor keys in the same order. Stateless; any thread.

constexpr int kKeyIndexCount = 25;

extern const char* const KeyNameTable[kKeyIndexCount];        // "A#m/Bbm"
extern const char* const KeyWheelCodeTable[kKeyIndexCount];   // "3A"
extern const char* const KeyDisplayNameTable[kKeyIndexCount];  // "03m/Bbm"

// Key index of a name, wheel code or display name (ignoring case), or of a
// two- or three-letter form such as "Db" or "Bbm"; 0 when not recognised.
int KeyIndexFromName(const char* text);
// The display name of index 0..24 into out (8 bytes) and 1; any other index
// gives " " and 0.
int KeyIndexToName(int index, char* out);
