#pragma once
// Analyses one audio file completely, outside the decks: decodes it in blocks
// of one second through its own codec chain, feeds them to its own analysis
// engine, writes the file's waveform file (".zs2" in the Stripes folder) and
// stores BPM, key, gain and duration in the song database; the result also
// goes to the user interface (QueueAnalysisResult). The background analysis
// thread owns the analyser and calls AnalyzeFile for one file at a time.
#include <atomic>
#include <memory>

#include "audio/codecs/BaseCodec.h"

class wxString;
class CQVCodecChain;
class QVAudioDetection;

// Files of more whole seconds than this are not analysed.
constexpr int kAnalyzerMaxSeconds = 1200;

// Where the key detector listens, as fractions of the track.
struct TKeyWindow {
  float FStart;
  float FLength;
};
// The window for a track of `seconds` (total frames / 44,100).
TKeyWindow KeyWindowForDuration(float seconds);

class CTrackAnalyzer {
 public:
  CTrackAnalyzer();
  // Uses engine (owned from here on) instead of the standard one.
  explicit CTrackAnalyzer(std::unique_ptr<QVAudioDetection> engine);
  ~CTrackAnalyzer();
  CTrackAnalyzer(const CTrackAnalyzer&) = delete;
  CTrackAnalyzer& operator=(const CTrackAnalyzer&) = delete;

  // Deletes the engine and the codec chain; AnalyzeFile then does nothing.
  void Release();
  // Files that do not open, are empty or too long leave no trace; a waveform
  // file that cannot be written is logged and the rest still happens.
  void AnalyzeFile(const wxString& path);

  // A flag the owner raises to end a running AnalyzeFile: it is read before
  // every decoded block and once more before anything is stored, and a
  // stopped analysis stores nothing. Null: none.
  void SetStopFlag(const std::atomic<int>* stop) { FStop = stop; }

  // Null after Release.
  CQVCodecChain* CodecChain() { return FCodecChain.get(); }

 private:
  TQVAudioFormat FFormat;
  std::unique_ptr<CQVCodecChain> FCodecChain;
  std::unique_ptr<QVAudioDetection> FEngine;
  const std::atomic<int>* FStop = nullptr;
};
