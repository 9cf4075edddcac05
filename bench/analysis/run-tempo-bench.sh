#!/usr/bin/env bash
# Tempo benchmark: the analysis engine against `aubio tempo` (aubio-tools)
# and `sox ... | bpm` (bpm-tools) on generated five-minute drum tracks.
# Installs the peers when they are missing, builds the benchmark program and
# prints one row per track: times real time, BPM found and its error.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v aubio >/dev/null || missing+=(aubio-tools)
command -v bpm >/dev/null || missing+=(bpm-tools)
command -v sox >/dev/null || missing+=(sox)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" = 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${HM_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${HM_BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build" -j4 --target hm_bench_engine

results=$(mktemp)
trap 'rm -f "$results"' EXIT
"$build/bench/hm_bench_engine" --benchmark_filter='BM_(EngineTrack|EngineTempoOnly|AubioTempo|AubioBeatMedian|SoxBpm)/' \
  --benchmark_out="$results" --benchmark_out_format=json "$@"

python3 - "$results" <<'PY'
import json, re, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    m = re.match(r"BM_(\w+)/bpm:(\d+)", b["name"])
    if not m or "x_realtime" not in b:
        continue
    rows.setdefault(int(m.group(2)), {})[m.group(1)] = b
tools = [("EngineTrack", "engine"), ("EngineTempoOnly", "engine, tempo only"),
         ("AubioTempo", "aubio tempo"), ("AubioBeatMedian", "aubio beat, median"), ("SoxBpm", "sox + bpm")]
head = "| track |" + "".join(f" {t} x RT | {t} BPM (error) |" for _, t in tools)
print(head)
print("|" + "---|" * (1 + 2 * len(tools)))
for bpm in sorted(rows):
    cells = [f"{bpm} BPM"]
    for key, _ in tools:
        b = rows[bpm].get(key)
        if b is None:
            cells += ["-", "-"]
            continue
        cells.append(f"{b['x_realtime']:.0f}")
        cells.append(f"{b['bpm']:.2f} ({b['error']:.2f}; folded {b['fold_error']:.2f})")
    print("| " + " | ".join(cells) + " |")
PY
