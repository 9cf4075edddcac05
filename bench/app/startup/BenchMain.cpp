// The app benchmarks' entry: the benchmarks, then the program a benchmark
// left running is closed, so that no deck loader or other thread of it still
// runs while exit destroys the statics it uses.
#include <benchmark/benchmark.h>

#include "StartedProgram.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return StopStartedProgram() ? 0 : 1;
}
