#!/usr/bin/env bash
# Start-up of the recorder: from starting Korvanta to its main window mapped, the median of 5
# cold starts (each with a fresh home: first run, nothing cached in the settings) and of 5 warm
# starts (the same home again), and the peak resident memory of the idle recorder. Aim: 800 ms.
#   bench/recorder_start/run.sh [--runs 5]
set -euo pipefail
runs=5
[ "${1:-}" = "--runs" ] && runs=$2
source "$(dirname "$0")/../support/build.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"
unset DISPLAY PULSE_SERVER
trap stop_test_services EXIT
start_test_services
work=$(mktemp -d "${TMPDIR:-/tmp}/korvanta-bench-start.XXXXXX")
trap 'stop_test_services; rm -rf "$work"' EXIT

# start_once <home>: prints the milliseconds to the mapped main window, then the peak RSS in kB.
start_once() {
    local home=$1 t0 t1 pid
    mkdir -p "$home"/{config,cache,data,runtime}
    chmod 700 "$home/runtime"
    t0=$(date +%s%N)
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
        XDG_RUNTIME_DIR=$home/runtime "$build_dir/bin/Korvanta" >/dev/null 2>&1 &
    pid=$!
    timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^Korvanta$' >/dev/null
    t1=$(date +%s%N)
    sleep 3 # idle
    local peak
    peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(( (t1 - t0) / 1000000 )) $peak"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

cold=() warm=() peaks=()
for i in $(seq "$runs"); do
    read -r ms kb < <(start_once "$work/cold$i")
    cold+=("$ms"); peaks+=("$kb")
done
for i in $(seq "$runs"); do
    read -r ms kb < <(start_once "$work/warm")
    warm+=("$ms"); peaks+=("$kb")
done
echo "cold starts (ms): ${cold[*]}  median $(printf '%s\n' "${cold[@]}" | median)"
echo "warm starts (ms): ${warm[*]}  median $(printf '%s\n' "${warm[@]}" | median)"
echo "idle peak resident memory (MB): $(( $(printf '%s\n' "${peaks[@]}" | sort -n | tail -1) / 1024 ))"
echo "aim: main window within 800 ms"
