#!/usr/bin/env bash
# Start and stop of the whole program with large libraries against the empty
# library, each size in its own run (the benchmark measures the empty library
# as its peer in the same run): 100,000 and 300,000 tracks unless other sizes
# are given (HM_STARTSTOP_TRACKS="100000 300000"); the stop also of the
# settled library (its database backup already current). Runs the app benchmark
# program of the existing build (built only when missing) under the display
# in DISPLAY, or under Xvfb when none is set, and prints one row per size.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../../.."

build=${HM_BUILD_DIR:-build}
program="$build/bench/hm_bench_app"
[ -x "$program" ] || cmake --build "$build" -j4 --target hm_bench_app
runner=()
[ -n "${DISPLAY:-}" ] || runner=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for tracks in ${HM_STARTSTOP_TRACKS:-100000 300000}; do
  HM_BENCH_TRACKS=$tracks "${runner[@]}" "$program" --benchmark_filter='BM_StartStop' \
    --benchmark_out="$results/$tracks.json" --benchmark_out_format=json "$@" >/dev/null 2>&1 ||
    echo "the run with $tracks tracks failed" >&2
done

python3 - "$results" "$(cut -d' ' -f1 /proc/loadavg)" <<'PY'
import glob, json, os, sys
print(f"load average after the runs: {float(sys.argv[2]):.2f} on {os.cpu_count()} cores")
print("| tracks | empty start s | start s | start / empty | empty stop s | stop s | stop / empty | settled stop s | settled stop / empty |")
print("|---|---|---|---|---|---|---|---|---|")
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json")), key=lambda p: int(os.path.basename(p)[:-5])):
    rows = {b["name"].split("/")[0]: b for b in json.load(open(path))["benchmarks"]}
    empty, large = rows.get("BM_StartStopEmptyLibrary"), rows.get("BM_StartStopLargeLibrary")
    settled = rows.get("BM_StartStopLargeLibrarySettled") or {}
    if not empty or not large or "stop_s" not in large:
        print(f"| {os.path.basename(path)[:-5]} | no figures |")
        continue
    print(f"| {large['records']:.0f} | {empty['start_s']:.2f} | {large['start_s']:.2f} | "
          f"{large['start_s'] / empty['start_s']:.1f} | {empty['stop_s']:.2f} | {large['stop_s']:.2f} | "
          f"{large['stop_s'] / empty['stop_s']:.1f} | {settled.get('stop_s', 0):.2f} | "
          f"{settled.get('stop_s', 0) / empty['stop_s']:.1f} |")
PY
