#pragma once
// The pixel programs of the Direct3D engine (HLSL, profile ps_2_0): one per
// effect (entry "effect") and one per transition with the entries "mix_a"
// (deck A) and "mix_b" (deck B). They compute what the GLSL programs of
// VideoPrograms.h compute; each is registered with its GLSL twin, which is
// what the layer of platform/Direct3D9.h runs. Constant tables: any thread
// may read them; RegisterVideoProgramTwins runs on the render thread.

// The program of effect index, null out of range.
const char* GetVideoEffectSourceDirect3D(int index);
// The program of transition index (both entry points), null out of range.
const char* GetVideoTransitionSourceDirect3D(int index);
// Registers every program above with its GLSL twin (once).
void RegisterVideoProgramTwins();
