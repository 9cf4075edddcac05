#!/usr/bin/env bash
# Soak benchmark: four playing decks (deck A with the high-quality key lock,
# two effects each) through the mixer and the router to the virtual sound
# device, paced in real time for ten minutes (HM_SOAK_SECONDS=30 for a smoke
# check). Builds the benchmark program and prints the device's drop count
# (must be 0), the process's share of one core, the renders that took longer
# than their buffer plays and the load average while it ran.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../../.."

source bench/bench-peers.sh
hm_bench_run 'BM_SoakFourDecks' "$@"

python3 - "$results" <<'PY'
import json, sys
rows = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if "core_pct" in b]
print("| seconds | drops | share of one core | processor s | late renders | worst render ms | buffer ms | load average |")
print("|---|---|---|---|---|---|---|---|")
for b in rows:
    print(f"| {b['seconds']:.0f} | {b['drops']:.0f} | {b['core_pct']:.2f} % | {b['cpu_s']:.1f} | "
          f"{b['late_renders']:.0f} of {b['renders']:.0f} | {b['worst_render_ms']:.2f} | {b['buffer_ms']:.2f} | {b['load_avg']:.2f} |")
if any(b["drops"] > 0 for b in rows):
    sys.exit("the device dropped time")
PY
