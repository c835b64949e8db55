#!/usr/bin/env bash
# Export speed of corvanel-cli with key +3, reduction on, one job: seconds of audio per second
# of processor time (user + system), for each key and tempo engine, then the same for the
# Rubber Band command-line tool on the same file as a reference taken in the same minute (the
# shared machine's speed varies by a fifth from minute to minute). Needs sox; rubberband-cli
# for the reference row.
# Usage: export_speed.sh CORVANEL_CLI [SECONDS=192]
set -euo pipefail
cli=$1
seconds=${2:-192}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A song-like mix: a centred triad and a side-panned noise bed.
sox -n -r 44100 -c 1 -b 16 "$dir/mid.wav" synth "$seconds" sine 220 sine 261.63 sine 329.63 \
  remix 1,2,3 gain -8
sox -n -r 44100 -c 2 -b 16 "$dir/side.wav" synth "$seconds" pinknoise gain -24
sox -m -v 1 "$dir/mid.wav" -c 2 -v 1 "$dir/side.wav" "$dir/song.wav" 2>/dev/null ||
  sox -M "$dir/mid.wav" "$dir/mid.wav" "$dir/song.wav"
report() {
  read -r user sys <"$dir/time"
  awk -v e="$1" -v s="$seconds" -v u="$user" -v y="$sys" \
    'BEGIN { printf "%-16s key +3, %d s: %.2f s of processor time, %.1f x real time\n", e, s, u + y, s / (u + y) }'
}
for engine in standard hq; do
  /usr/bin/time -f "%U %S" -o "$dir/time" \
    "$cli" --quiet --force -j 1 --key 3 --stretcher "$engine" -o "$dir/out_$engine.wav" \
    "$dir/song.wav"
  report "$engine"
done
if command -v rubberband >/dev/null; then
  /usr/bin/time -f "%U %S" -o "$dir/time" rubberband -q -3 -p 3 "$dir/song.wav" "$dir/out_tool.wav" \
    >/dev/null 2>&1
  report "rubberband -3"
fi
