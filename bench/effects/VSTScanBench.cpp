// The plug-in scan over the plug-ins installed in the system's folder (with
// its subfolders) and over the LSP subfolder alone: seconds per scan and per
// plug-in file. Each plug-in is run in the probe program as the host runs it.
// Its peer loads the same libraries, each in a forked child that opens the
// library and leaves, the least any scan that keeps the libraries' code out
// of the application can do.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effects/ExtEffects.h"
#include "effects/VSTEffect.h"

namespace {

const char* const kFolders[] = {"/usr/lib/vst", "/usr/lib/vst/lsp-plugins"};

std::vector<std::string> PluginFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".so") files.push_back(it->path().string());
  }
  return files;
}

void BM_ScanInstalledPlugins(benchmark::State& state) {
  const std::string folder = kFolders[state.range(0)];
  const size_t files = PluginFiles(folder).size();
  if (files == 0) {
    state.SkipWithError("no plug-ins installed (scripts/install-deps)");
    return;
  }
  SetVSTProbeProgram(HM_VSTPROBE_PROGRAM);
  int listed = 0;
  for (auto _ : state) {
    ClearExtEffects();
    ScanVSTFolder(folder);
    listed = GetExtEffectCount(-1);
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["listed"] = listed;
  state.counters["per_file"] = benchmark::Counter(static_cast<double>(files),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  ClearExtEffects();
}

void BM_OpenEachLibraryInAChild(benchmark::State& state) {
  const std::vector<std::string> files = PluginFiles(kFolders[state.range(0)]);
  if (files.empty()) {
    state.SkipWithError("no plug-ins installed (scripts/install-deps)");
    return;
  }
  for (auto _ : state) {
    for (const std::string& file : files) {
      const pid_t child = fork();
      if (child == 0) _exit(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL) ? 0 : 1);
      int status = 0;
      if (child > 0) waitpid(child, &status, 0);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["per_file"] = benchmark::Counter(static_cast<double>(files.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ScanInstalledPlugins)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OpenEachLibraryInAChild)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
