#!/usr/bin/env bash
# Key-lock benchmark: one deck playing a generated three-minute file at rate
# 1.08 with key lock, and four decks at four rates, each against Rubber Band
# alone stretching the same songs with the deck's real-time options. Builds
# the benchmark program and prints one row per side: processor seconds, share
# of one core while the output plays, and the decks' cost relative to the
# library's.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../../.."

source bench/bench-peers.sh
hm_bench_run 'BM_(KeyLockDeck|RubberbandLibrary|KeyLockFourDecks|RubberbandFourDecks)/' "$@"

python3 - "$results" <<'PY'
import json, sys
rows = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if "cpu_s" in b}
print("| side | processor s | share of one core | x real time |")
print("|---|---|---|---|")
pairs = [("BM_KeyLockDeck", "deck key lock (rate 1.08)", "BM_RubberbandLibrary", "Rubber Band, deck's real-time options"),
         ("BM_KeyLockFourDecks", "four decks, key lock (rates 1.08, 0.94, 1.03, 1.12)",
          "BM_RubberbandFourDecks", "four Rubber Band stretchers, deck's real-time options")]
for ours, ourLabel, peer, peerLabel in pairs:
    for key, label in [(ours, ourLabel), (peer, peerLabel)]:
        b = rows.get(key)
        if b:
            print(f"| {label} | {b['cpu_s']:.2f} | {b['core_pct']:.2f} % | {b['x_realtime']:.1f} |")
for ours, ourLabel, peer, peerLabel in pairs:
    if ours in rows and peer in rows:
        print(f"{ourLabel} / library processor time: {rows[ours]['cpu_s'] / rows[peer]['cpu_s']:.2f}")
PY
