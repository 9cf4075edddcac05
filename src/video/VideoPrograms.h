#pragma once
// The fixed pixel programs of the video output (GLSL): the deck effects and
// the transitions between the two decks, with their names. Each program reads
// the picture from the sampler "texture" and may use the uniforms "mix",
// "deltaTime" and "totalTime"; texture coordinate set 0 has v = 0 at the top
// of the picture. Constant tables: any thread may read them.

constexpr int kVideoEffectCount = 9;
constexpr int kVideoTransitionCount = 6;

// Effect and transition indexes the rest of the program names.
constexpr int kVideoEffectNone = 0;
constexpr int kVideoEffectZoomBlur = 2;
constexpr int kVideoEffectInvert = 3;
constexpr int kVideoTransitionFade = 0;
constexpr int kVideoTransitionWave = 4;

int GetVideoEffectCount();
// The name of effect 0..8, "" for any other index.
const char* GetVideoEffectName(int index);
int GetVideoTransitionCount();
// The name of transition 0..5, "" for any other index.
const char* GetVideoTransitionName(int index);

// The program of effect index, null for an index out of range.
const char* GetVideoEffectSource(int index);
// The program of transition index for deck 0 (deck A, entry "mix_a") or
// deck 1 (deck B, "mix_b"); null out of range.
const char* GetVideoTransitionSource(int index, int deck);
// The entry-point names the textures are given with the sources.
inline const char* VideoTransitionEntry(int deck) { return deck == 0 ? "mix_a" : "mix_b"; }
constexpr const char* kVideoEffectEntry = "effect";
