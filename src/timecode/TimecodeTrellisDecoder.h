#pragma once
// The trellis codes that carry a timecode symbol's position word: a
// convolutional encoder whose state and input bits pick one constellation
// point per data tone, with tail symbols that bring it back to state 0.
// Encode defines the format; Decode finds the most likely word (Viterbi over
// squared Euclidean distances, starting and ending in state 0).
//
// Three codes share one interface: an eight-phase code (8 or 16 states, 2
// input bits per symbol), a sixteen-point grid code (8 or 16 states, 3 input
// bits) and a table-driven code (8 phase points with 16 states and 2 bits,
// or 16 grid points with 64 states and 3 bits). Every table lives inside
// the object at its largest size, so construction allocates nothing and
// IsValid() is always true.
//
// Threads: built by the position decoder's owner outside the audio thread;
// Encode, Decode and Clear run on the audio thread (no allocation). One
// owner thread at a time; no shared state.
#include <cstdint>

class TimecodeTrellisDecoder {
 public:
  static constexpr int kMaxStates = 64;
  static constexpr int kMaxTransitions = 512;
  static constexpr int kMaxPoints = 16;

  virtual ~TimecodeTrellisDecoder() = default;

  // Writes one point per symbol (data symbols, then tailSymbols tail
  // symbols) into re and im; returns the number of symbols. *state: in, the
  // state to start from (the table code always starts from 0); out, the
  // final state.
  virtual int Encode(uint32_t word, double* re, double* im, int* state, int wordBits, int tailSymbols) const;
  // symbols points, of which the last tailSymbols are tail symbols. When
  // given, metricsOut and pathsOut receive every state's metric and path
  // (StateCount() values each). Returns the word, symbol 0 in the lowest
  // bits, the bits tail symbols carry above the data bits.
  uint32_t Decode(const double* re, const double* im, int symbols, int tailSymbols, double* metricsOut,
                  int32_t* pathsOut);

  bool IsValid() const { return true; }
  int StateCount() const { return FStates; }
  int InputBits() const { return FInputBits; }
  // Metrics and paths to 0.
  void Clear();

  // Read-only views of the tables (transition i = state * 2^bits + input).
  int Label(int transition) const { return FLabel[transition]; }
  int NextState(int transition) const { return FNext[transition]; }
  double PointRe(int point) const { return FPointRe[point]; }
  double PointIm(int point) const { return FPointIm[point]; }

 protected:
  TimecodeTrellisDecoder(int states, int inputBits, int points, bool tailCarriesBit);
  // Number of data symbols for a word of wordBits bits.
  virtual int DataSymbols(int wordBits, int tailSymbols) const = 0;

  int FStates;
  int FInputBits;
  int FPoints;
  // Tail symbols carry one bit each (input bit 0); otherwise their input is 0.
  bool FTailCarriesBit;
  int FLabel[kMaxTransitions] = {};
  int FNext[kMaxTransitions] = {};
  double FPointRe[kMaxPoints] = {};
  double FPointIm[kMaxPoints] = {};

 private:
  double FMetrics[2][kMaxStates] = {};
  int32_t FPaths[2][kMaxStates] = {};
  bool FReached[2][kMaxStates] = {};
  double FDistance[kMaxPoints] = {};
};

// Eight phase points; states 8 (modes 0 to 2) or 16 (modes 3, 4, 6).
class TimecodePskTrellisDecoder final : public TimecodeTrellisDecoder {
 public:
  explicit TimecodePskTrellisDecoder(int states);

 protected:
  int DataSymbols(int wordBits, int tailSymbols) const override;
};

// Sixteen grid points; states 8 or 16 (mode 5).
class TimecodeQamTrellisDecoder final : public TimecodeTrellisDecoder {
 public:
  explicit TimecodeQamTrellisDecoder(int states);

 protected:
  int DataSymbols(int wordBits, int tailSymbols) const override;
};

// Given tables: pointCount 8 (16 states, 2 bits; modes 7 and 8) or 16
// (64 states, 3 bits).
class TimecodeTableTrellisDecoder final : public TimecodeTrellisDecoder {
 public:
  explicit TimecodeTableTrellisDecoder(int pointCount);

  int Encode(uint32_t word, double* re, double* im, int* state, int wordBits, int tailSymbols) const override;

 protected:
  int DataSymbols(int wordBits, int tailSymbols) const override;
};
