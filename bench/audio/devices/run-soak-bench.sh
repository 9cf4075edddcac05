#!/usr/bin/env bash
# Soak benchmark: four playing decks (deck A with the high-quality key lock,
# two effects each) through the mixer and the router to the virtual sound
# device, paced in real time for ten minutes (HM_SOAK_SECONDS=30 for a smoke
# check). Runs the benchmark program of the existing build as it is (built
# only when missing; HM_BENCH_NO_BUILD=0 rebuilds it first) and prints the
# device's drop count (must be 0) beside the machine's load while it ran (the
# mean one-minute load average, also per core), then the process's share of
# one core and the renders that took longer than their buffer plays: drops
# on a machine loaded past its cores say little about the engine.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../../.."

source bench/bench-peers.sh
HM_BENCH_NO_BUILD=${HM_BENCH_NO_BUILD:-1}
load_before=$(cut -d' ' -f1 /proc/loadavg)
hm_bench_run 'BM_SoakFourDecks' "$@"

python3 - "$results" "$load_before" <<'PY'
import json, os, sys
rows = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if "core_pct" in b]
cores = os.cpu_count() or 1
print(f"cores: {cores}; load average before the run: {float(sys.argv[2]):.2f}")
print("| seconds | drops | load average | load per core | share of one core | processor s | late renders | worst render ms | buffer ms |")
print("|---|---|---|---|---|---|---|---|---|")
for b in rows:
    print(f"| {b['seconds']:.0f} | {b['drops']:.0f} | {b['load_avg']:.2f} | {b['load_avg'] / cores:.2f} | "
          f"{b['core_pct']:.2f} % | {b['cpu_s']:.1f} | "
          f"{b['late_renders']:.0f} of {b['renders']:.0f} | {b['worst_render_ms']:.2f} | {b['buffer_ms']:.2f} |")
if any(b["drops"] > 0 for b in rows):
    sys.exit("the device dropped time")
PY
