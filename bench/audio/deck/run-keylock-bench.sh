#!/usr/bin/env bash
# Key-lock benchmark: one deck playing a generated three-minute file at rate
# 1.08 with key lock, against `rubberband` (rubberband-cli) stretching the
# same file offline. Installs the peer when it is missing, builds the
# benchmark program and prints one row per side: processor seconds, share of
# one core while the output plays, and the deck's cost relative to the tool.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../../.."

source bench/bench-peers.sh
command -v rubberband >/dev/null || hm_bench_install rubberband-cli
hm_bench_run 'BM_(KeyLockDeck|RubberbandTool)' "$@"

python3 - "$results" <<'PY'
import json, sys
rows = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if "cpu_s" in b}
print("| side | processor s | share of one core | x real time |")
print("|---|---|---|---|")
for key, label in [("BM_KeyLockDeck", "deck key lock (rate 1.08)"), ("BM_RubberbandTool", "rubberband -T 1.08, offline")]:
    b = rows.get(key)
    if b:
        print(f"| {label} | {b['cpu_s']:.2f} | {b['core_pct']:.2f} % | {b['x_realtime']:.0f} |")
if len(rows) == 2:
    print(f"deck / tool processor time: {rows['BM_KeyLockDeck']['cpu_s'] / rows['BM_RubberbandTool']['cpu_s']:.2f}")
PY
