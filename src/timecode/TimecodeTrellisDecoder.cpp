/*
 * Turns words into constellation points and back with one engine driven by tables. The derived
 * constructors fill the tables, and DataSymbols splits a word between data and tail symbols.
 * Encode and Decode index the same FNext and FLabel entries, so changing a table changes the
 * format for both. Decode extends the best path into each state symbol by symbol, then unpacks the
 * winning path into the bit order Encode consumed.
 */
#include "timecode/TimecodeTrellisDecoder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnreached = 1e20;

int Bit(int value, int k) { return (value >> k) & 1; }

// Rounds up without floating point: 7 bits at 3 per symbol give 9 / 3 = 3 symbols.
int CeilDiv(int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

TimecodeTrellisDecoder::TimecodeTrellisDecoder(int states, int inputBits, int points, bool tailCarriesBit)
    : FStates(states), FInputBits(inputBits), FPoints(points), FTailCarriesBit(tailCarriesBit) {}

int TimecodeTrellisDecoder::Encode(uint32_t word, double* re, double* im, int* state, int wordBits,
                                   int tailSymbols) const {
  const int mask = (1 << FInputBits) - 1;
  const int data = DataSymbols(wordBits, tailSymbols);
  int s = *state;
  int written = 0;
  for (int k = 0; k < data + tailSymbols; ++k) {
    int input = 0;
    if (k < data) {
      // Takes the lowest bits first. When the word runs out inside a symbol, the missing high bits
      // are 0.
      input = static_cast<int>(word & static_cast<uint32_t>(mask));
      word >>= FInputBits;
    } else if (FTailCarriesBit) {
      input = static_cast<int>(word & 1u);
      word >>= 1;
    }
    const int t = (s << FInputBits) + input;
    re[written] = FPointRe[FLabel[t]];
    im[written] = FPointIm[FLabel[t]];
    ++written;
    s = FNext[t];
  }
  *state = s;
  return written;
}

void TimecodeTrellisDecoder::Clear() {
  for (int k = 0; k < 2; ++k) {
    std::fill(FMetrics[k], FMetrics[k] + kMaxStates, 0.0);
    std::fill(FPaths[k], FPaths[k] + kMaxStates, 0);
  }
}

uint32_t TimecodeTrellisDecoder::Decode(const double* re, const double* im, int symbols, int tailSymbols,
                                        double* metricsOut, int32_t* pathsOut) {
  // Matters for the paths: state 0 must start with an empty history, or bits of the last word
  // would be shifted into this one.
  Clear();
  const int b = FInputBits;
  const int mask = (1 << b) - 1;
  const int transitions = FStates << b;
  tailSymbols = std::clamp(tailSymbols, 0, symbols);
  const int data = symbols - tailSymbols;
  int cur = 0;
  std::fill(FMetrics[cur], FMetrics[cur] + FStates, kUnreached);
  std::fill(FReached[cur], FReached[cur] + FStates, false);
  FMetrics[cur][0] = 0.0;
  FReached[cur][0] = true;
  for (int k = 0; k < symbols; ++k) {
    const bool tail = k >= data;
    // Many transitions share a point, so each distance is computed once per symbol and looked up
    // below.
    for (int p = 0; p < FPoints; ++p) {
      const double dr = re[k] - FPointRe[p], di = im[k] - FPointIm[p];
      FDistance[p] = dr * dr + di * di;
    }
    // One column is read while the other is built, so a path cannot advance twice within a symbol.
    const int nxt = 1 - cur;
    std::fill(FMetrics[nxt], FMetrics[nxt] + FStates, kUnreached);
    std::fill(FReached[nxt], FReached[nxt] + FStates, false);
    for (int t = 0; t < transitions; ++t) {
      const int from = t >> b;
      const int input = t & mask;
      if (!FReached[cur][from]) continue;
      // Applies the limits Encode keeps to in the tail, so paths it could not have produced drop
      // out.
      if (tail && input > (FTailCarriesBit ? 1 : 0)) continue;
      const double candidate = FMetrics[cur][from] + FDistance[FLabel[t]];
      const int to = FNext[t];
      // The strict comparison lets the lower transition win a tie.
      if (candidate < FMetrics[nxt][to]) {
        FMetrics[nxt][to] = candidate;
        FReached[nxt][to] = true;
        const uint32_t old = static_cast<uint32_t>(FPaths[cur][from]);
        // The whole input history travels in the path: with b = 2, path 1 and input 3 give 4 + 3 =
        // 7. Data and tail bits together must fit in 32 bits, or the first symbols are pushed out
        // at the top.
        const uint32_t path = !tail ? (old << b) + static_cast<uint32_t>(input)
                              : FTailCarriesBit ? (old << 1) + static_cast<uint32_t>(input)
                                                : old << b;
        FPaths[nxt][to] = static_cast<int32_t>(path);
      }
    }
    cur = nxt;
  }
  // Enough tail symbols leave state 0 as the only reached one: three for the eight-state phase
  // code, two for the other codes. With fewer, the smallest metric decides among the remaining
  // states.
  int best = 0;
  for (int s = 1; s < FStates; ++s)
    if (FMetrics[cur][s] < FMetrics[cur][best]) best = s;
  // These are the raw paths, with symbol 0 still on top.
  if (metricsOut) std::copy(FMetrics[cur], FMetrics[cur] + FStates, metricsOut);
  if (pathsOut) std::copy(FPaths[cur], FPaths[cur] + FStates, pathsOut);

  // The path holds symbol 0 in its highest bits, then the tail.
  uint32_t path = static_cast<uint32_t>(FPaths[cur][best]);
  uint32_t tailBits = 0;
  if (FTailCarriesBit) {
    tailBits = path & ((1u << tailSymbols) - 1u);
    path >>= tailSymbols;
  } else {
    path >>= b * tailSymbols;
  }
  uint32_t word = 0;
  // Reverses the order of the symbols but not the bits inside one: with b = 2 and data = 3, symbol
  // 0 moves from path bits 4 and 5 to word bits 0 and 1.
  for (int k = 0; k < data; ++k)
    word |= ((path >> (b * (data - 1 - k))) & static_cast<uint32_t>(mask)) << (b * k);
  if (FTailCarriesBit)
    for (int j = 0; j < tailSymbols; ++j) word |= ((tailBits >> (tailSymbols - 1 - j)) & 1u) << (b * data + j);
  return word;
}

TimecodePskTrellisDecoder::TimecodePskTrellisDecoder(int states)
    : TimecodeTrellisDecoder(states == 16 ? 16 : 8, 2, 8, states != 16) {
  const double s = 0.7071068;
  if (FStates == 8) {
    const double re[8] = {1, -1, s, -s, -s, s, 0, 0}, im[8] = {0, 0, s, -s, s, -s, 1, -1};
    std::copy(re, re + 8, FPointRe);
    std::copy(im, im + 8, FPointIm);
    for (int i = 0; i < 32; ++i) {
      // Input bit 0 does not enter the next state, which lets a tail symbol carry it while the
      // state runs to 0. It only picks between points 2m and 2m + 1, which lie opposite each other
      // on the circle.
      FNext[i] = (i >> 1) & 7;
      FLabel[i] = 4 * (Bit(i, 1) ^ Bit(i, 2) ^ Bit(i, 4)) + 2 * (Bit(i, 1) ^ Bit(i, 2) ^ Bit(i, 3) ^ Bit(i, 4)) +
                  Bit(i, 0);
    }
  } else {
    const double re[8] = {1, s, 0, -s, -1, -s, 0, s}, im[8] = {0, s, 1, s, 0, -s, -1, -s};
    std::copy(re, re + 8, FPointRe);
    std::copy(im, im + 8, FPointIm);
    for (int i = 0; i < 64; ++i) {
      // Both input bits enter the state here, so tail symbols have to send 0 to clear it.
      FNext[i] = i & 15;
      FLabel[i] = 4 * (Bit(i, 1) ^ Bit(i, 2) ^ Bit(i, 4)) + 2 * (Bit(i, 0) ^ Bit(i, 5)) + Bit(i, 3);
    }
  }
}

int TimecodePskTrellisDecoder::DataSymbols(int wordBits, int tailSymbols) const {
  // In the eight-state code the tail takes one bit per symbol off the data: 15 bits with 3 tail
  // symbols leave 12, so 6 data symbols.
  return CeilDiv(FStates == 8 ? wordBits - tailSymbols : wordBits, 2);
}

TimecodeQamTrellisDecoder::TimecodeQamTrellisDecoder(int states)
    : TimecodeTrellisDecoder(states == 16 ? 16 : 8, 3, 16, true) {
  // Points 2m and 2m + 1 differ by 4 on both axes. Input bit 0 alone chooses between them, so that
  // choice has a wide margin.
  const int re[16] = {1, -3, -3, 1, 3, -1, -1, 3, -1, 3, 3, -1, -3, 1, 1, -3};
  const int im[16] = {-1, 3, -1, 3, -3, 1, -3, 1, -1, 3, -1, 3, -3, 1, -3, 1};
  for (int p = 0; p < 16; ++p) {
    FPointRe[p] = re[p] / 3.0;
    FPointIm[p] = im[p] / 3.0;
  }
  for (int i = 0; i < FStates * 8; ++i) {
    if (FStates == 8) {
      // State bit 1 moves to the top and input bits 2 and 1 fill the rest: state 2 with input 6 is
      // transition 22 and leads to state 7.
      FNext[i] = 4 * Bit(i, 4) + 2 * Bit(i, 2) + Bit(i, 1);
      FLabel[i] = 8 * Bit(i, 4) + 4 * (Bit(i, 5) ^ Bit(i, 1)) + 2 * (Bit(i, 2) ^ Bit(i, 3)) + Bit(i, 0);
    } else {
      FNext[i] = (i >> 1) & 15;
      FLabel[i] =
          8 * Bit(i, 4) + 4 * (Bit(i, 6) ^ Bit(i, 1)) + 2 * (Bit(i, 5) ^ Bit(i, 3) ^ Bit(i, 2)) + Bit(i, 0);
    }
  }
}

int TimecodeQamTrellisDecoder::DataSymbols(int wordBits, int tailSymbols) const {
  return CeilDiv(wordBits - tailSymbols, 3);
}

TimecodeTableTrellisDecoder::TimecodeTableTrellisDecoder(int pointCount)
    : TimecodeTrellisDecoder(pointCount == 16 ? 64 : 16, pointCount == 16 ? 3 : 2, pointCount == 16 ? 16 : 8,
                             false) {
  if (FPoints == 8) {
    for (int k = 0; k < 8; ++k) {
      FPointRe[k] = std::cos(M_PI * k / 4);
      FPointIm[k] = std::sin(M_PI * k / 4);
    }
    // Labels of states 0..15 for inputs 0..3.
    static constexpr int kRows[16][4] = {{0, 4, 2, 6}, {1, 5, 3, 7}, {4, 0, 6, 2}, {5, 1, 7, 3},
                                         {2, 6, 0, 4}, {3, 7, 1, 5}, {6, 2, 4, 0}, {7, 3, 5, 1},
                                         {4, 0, 6, 2}, {5, 1, 7, 3}, {0, 4, 2, 6}, {1, 5, 3, 7},
                                         {6, 2, 4, 0}, {7, 3, 5, 1}, {2, 6, 0, 4}, {3, 7, 1, 5}};
    // Even states use only even points and odd states only odd ones, so branches leaving one state
    // are at least 90 degrees apart.
    for (int i = 0; i < 64; ++i) {
      FLabel[i] = kRows[i >> 2][i & 3];
      FNext[i] = i & 15;
    }
  } else {
    const int re[16] = {1, -1, 3, -3, -3, 3, -1, 1, -3, 3, -1, 1, 1, -1, 3, -3};
    const int im[16] = {-1, -1, -3, -3, -1, -1, -3, -3, 3, 3, 1, 1, 3, 3, 1, 1};
    for (int p = 0; p < 16; ++p) {
      FPointRe[p] = re[p] / 3.0;
      FPointIm[p] = im[p] / 3.0;
    }
    static constexpr int kBase[128] = {
        0,  8,  4,  12, 2,  10, 6,  14, 1,  9,  5,  13, 3,  11, 7,  15, 8,  0,  12, 4,  10, 2,  14, 6,  9,  1,
        13, 5,  11, 3,  15, 7,  4,  12, 6,  14, 0,  8,  2,  10, 5,  13, 7,  15, 1,  9,  3,  11, 12, 4,  14, 6,
        8,  0,  10, 2,  13, 5,  15, 7,  9,  1,  11, 3,  2,  10, 0,  8,  6,  14, 4,  12, 3,  11, 1,  9,  7,  15,
        5,  13, 10, 2,  8,  0,  14, 6,  12, 4,  11, 3,  9,  1,  15, 7,  13, 5,  6,  14, 2,  10, 4,  12, 0,  8,
        7,  15, 3,  11, 5,  13, 1,  9,  14, 6,  10, 2,  12, 4,  8,  0,  15, 7,  11, 3,  13, 5,  9,  1};
    // The table covers states 0 to 15; the other three groups of 16 reuse its rows with the inputs
    // reordered. For e = 10 (state 1, input 2) the entries read are 10, 11, 13 and 12.
    for (int e = 0; e < 128; ++e) {
      const int swapped = e ^ 1;
      const int reversed = (e & ~7) | (7 - (e & 7));
      FLabel[e] = kBase[e];
      FLabel[128 + e] = kBase[swapped];
      FLabel[256 + e] = kBase[reversed];
      FLabel[384 + e] = kBase[reversed ^ 1];
    }
    // Keeps the low three state bits and appends the three input bits.
    for (int i = 0; i < 512; ++i) FNext[i] = i & 63;
  }
}

int TimecodeTableTrellisDecoder::Encode(uint32_t word, double* re, double* im, int* state, int wordBits,
                                        int tailSymbols) const {
  // A fresh start state keeps the caller's leftover out, matching Decode, which begins in state 0.
  int start = 0;
  const int written = TimecodeTrellisDecoder::Encode(word, re, im, &start, wordBits, tailSymbols);
  *state = start;
  return written;
}

int TimecodeTableTrellisDecoder::DataSymbols(int wordBits, int /*tailSymbols*/) const {
  // The tail carries no word bits, so it does not shorten the data: 13 bits at 2 per symbol need 7
  // symbols.
  return CeilDiv(wordBits, FInputBits);
}
