#pragma once
// The records of "sampler.xml" (root "sampler", one "sample" element per
// pad), read and written apart from the pads, so that a damaged file can be
// tried on them without a window. Plain functions on the caller's data: any
// one thread at a time (the sampler transfer's is the GUI thread).
#include <wx/string.h>

#include <ostream>
#include <vector>

constexpr int kSamplerFilePads = 8;

struct TQVSamplerFileSample {
  int FIndex = 0;  // the pad, 1 to 8
  wxString FFile;
  int FBeats = 0, FAutoSync = 0, FLoop = 0, FPitch = 0, FVolume = 0;
};

// 1 when the file parses with the root "sampler": its "sample" elements whose
// index is 1 to 8 go to samples in file order (missing numbers read as -1).
// 0 otherwise, samples left empty.
int ReadSamplerFile(const wxString& path, std::vector<TQVSamplerFileSample>* samples);
// One "sample" element.
void WriteSamplerSample(std::ostream& out, const TQVSamplerFileSample& sample);
