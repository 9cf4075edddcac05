#pragma once
// Window functions of the FFT equaliser. Stateless; any thread.

constexpr int kWindowTriangular = 1;
constexpr int kWindowHamming = 2;
constexpr int kWindowHann = 3;

// Multiplies values in place by the window; any other kind changes nothing.
void ApplyWindowFunction(int kind, int count, float* values);
