# Shared steps of the benchmark scripts that compare against command-line
# peers; sourced from the repository root.

# Installs the given Debian packages (none when the list is empty).
hm_bench_install() {
  [ $# -gt 0 ] || return 0
  local sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "$@"
}

# Builds the engine benchmarks and runs those matching FILTER; the JSON
# results go to the file named by $results (removed on exit). Further
# arguments go to the benchmark program. With HM_BENCH_NO_BUILD=1 an
# existing benchmark program runs as it is (built only when missing).
hm_bench_run() {
  local filter=$1
  shift
  local build=${HM_BUILD_DIR:-build}
  local program="$build/bench/hm_bench_engine"
  if [ "${HM_BENCH_NO_BUILD:-0}" = 1 ] && [ -x "$program" ]; then
    echo "running $program as built on $(date -u -r "$program" '+%Y-%m-%d %H:%M UTC') (no rebuild)" >&2
  else
    [ -f "$build/build.ninja" ] ||
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${HM_BUILD_TYPE:-RelWithDebInfo}"
    cmake --build "$build" -j4 --target hm_bench_engine
  fi
  results=$(mktemp)
  trap 'rm -f "$results"' EXIT
  "$build/bench/hm_bench_engine" --benchmark_filter="$filter" \
    --benchmark_out="$results" --benchmark_out_format=json "$@"
}
