#pragma once
// Shared by the engine benchmarks that time whole runs: processor time of
// this thread and of waited-for child processes, a fresh temporary folder
// and generated 16-bit stereo WAV files.
#include <sys/resource.h>
#include <unistd.h>
#include <wx/string.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/codecs/CodecChain.h"
#include "audio/codecs/DecoderWAV.h"

namespace benchsupport {

inline double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

inline double ChildrenCpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

// A new folder under the temporary folder; empty when it cannot be made.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Interleaved 16-bit stereo at 44,100 Hz; true when the whole file was written.
inline bool WriteWav16(const std::string& path, const std::vector<short>& stereo) {
  CDecoderWAV writer(kCodecOwnerAnalyzer);
  TQVAudioFormat format;
  format.FSampleRate = 44100;
  format.FChannels = 2;
  format.FContainerBits = format.FSampleBits = 16;
  if (!writer.Open(wxString::FromUTF8(path), &format, 1)) return false;
  const int frames = static_cast<int>(stereo.size() / 2);
  const bool ok = writer.Write(stereo.data(), frames) == frames;
  writer.Close();
  return ok;
}

}  // namespace benchsupport
