#!/bin/sh
# The command-to-heard table of bench_live_latency through a private PulseAudio server whose
# only sink is a null sink: SDL plays into it, the benchmark records its monitor.
# Usage: bench/live/heard_latency.sh [build/bin/bench_live_latency] [tries=5] [part of a command's name]
set -eu
bench=${1:-build/bin/bench_live_latency}
[ $# -gt 0 ] && shift
dir=$(mktemp -d)
export XDG_RUNTIME_DIR="$dir" HOME="$dir"
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=corvanel_bench rate=44100 channels=2 format=s16le" \
    2>/dev/null
trap 'kill "$(cat "$dir/pulse/pid")" 2>/dev/null; rm -rf "$dir"' EXIT
export PULSE_SERVER="unix:$dir/pulse/native"
while ! pactl info >/dev/null 2>&1; do sleep 0.2; done
"$bench" "${1:-5}" pulse ${2:+"$2"}
