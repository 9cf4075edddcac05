#!/usr/bin/env bash
# Mix benchmark: four decks through their channels (equaliser on, two effects
# each) into the mixer's buses, key lock off and on, against `sox` mixing the
# same four files with the same kind of chain; both sides decode what they
# play. Installs the peer when it is missing, builds the benchmark program
# and prints one row per case: the processor time (ours split into decoding
# and mixing), the share of one core at 44.1 kHz and the ratio to the peer.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../.."

source bench/bench-peers.sh
command -v sox >/dev/null || hm_bench_install sox
hm_bench_run 'BM_(MixFourDecks|SoxFourTracks)' "$@"

python3 - "$results" <<'PY'
import json, sys
rows = {b["name"].split("/iterations")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if "cpu_s" in b}
print("| case | decode s | mix s | processor s | share of one core | mixer / sox |")
print("|---|---|---|---|---|---|")
cases = [("BM_MixFourDecks/keylock:0", "BM_SoxFourTracks/keylock:0", "four decks, key lock off"),
         ("BM_MixFourDecks/keylock:1", "BM_SoxFourTracks/keylock:1", "four decks, grain key lock"),
         ("BM_MixFourDecks/keylock:2", "BM_SoxFourTracks/keylock:1", "four decks, high-quality key lock")]
for mix, peer, label in cases:
    m, p = rows.get(mix), rows.get(peer)
    if m:
        ratio = f"{m['core_pct'] / p['core_pct']:.2f}" if p and p["core_pct"] > 0 else "-"
        print(f"| {label} | {m['decode_s']:.2f} | {m['mix_s']:.2f} | {m['cpu_s']:.2f} | {m['core_pct']:.2f} % | {ratio} |")
for peer, label in [("BM_SoxFourTracks/keylock:0", "sox, speed"), ("BM_SoxFourTracks/keylock:1", "sox, tempo")]:
    p = rows.get(peer)
    if p:
        print(f"| {label} | - | - | {p['cpu_s']:.2f} | {p['core_pct']:.2f} % | 1 |")
PY
