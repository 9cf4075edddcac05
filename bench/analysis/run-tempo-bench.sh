#!/usr/bin/env bash
# Tempo benchmark: the analysis engine and the whole file analyser against
# `aubio tempo` (aubio-tools) and `sox ... | bpm` (bpm-tools) on generated
# five-minute drum tracks (WAV; MP3 and FLAC made with ffmpeg).
# Installs the peers when they are missing, builds the benchmark program and
# prints one row per track: times real time, BPM found and its error.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
command -v aubio >/dev/null || missing+=(aubio-tools)
command -v bpm >/dev/null || missing+=(bpm-tools)
command -v sox >/dev/null || missing+=(sox)
dpkg -s libsox-fmt-mp3 >/dev/null 2>&1 || missing+=(libsox-fmt-mp3)
source bench/bench-peers.sh
hm_bench_install "${missing[@]}"
hm_bench_run 'BM_(EngineTrack|EngineTempoOnly|AubioTempo|AubioBeatMedian|SoxBpm|AnalyzeFile|AnalyzeFileForced|FileAubioTempo|FileSoxBpm)/' "$@"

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
files = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    m = re.match(r"BM_(\w+)/format:(\d+)/bpm:(\d+)", b["name"])
    if m and b.get("aggregate_name") == "median" and "x_realtime" in b:
        files.setdefault((int(m.group(2)), int(m.group(3))), {})[m.group(1)] = b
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
print()
file_tools = [("AnalyzeFile", "whole analysis"), ("AnalyzeFileForced", "whole analysis, FTZ/DAZ forced"),
              ("FileAubioTempo", "aubio tempo"), ("FileSoxBpm", "sox + bpm")]
print("| file |" + "".join(f" {t} x RT | {t} BPM |" for _, t in file_tools))
print("|" + "---|" * (1 + 2 * len(file_tools)))
for fmt, bpm in sorted(files):
    cells = [f"{bpm} BPM {('MP3', 'FLAC', 'FLAC with gaps')[fmt]}"]
    for key, _ in file_tools:
        b = files[(fmt, bpm)].get(key)
        cells += ["-", "-"] if b is None else [f"{b['x_realtime']:.0f}", f"{b['bpm']:.2f}"]
    print("| " + " | ".join(cells) + " |")
PY
