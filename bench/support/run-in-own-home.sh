#!/usr/bin/env bash
# What the benchmarks that need servers and a home of their own share: builds the tree, starts
# fresh X and sound servers (so no other session's windows or sounds get into a run), and
# runs the named benchmark program under a throw-away home and temporary folder, its sound on
# PulseAudio, or with KORVANTA_TEST_SOUND_SERVER=pipewire on PipeWire's server.
#   bench/support/run-in-own-home.sh <program> [arguments...]
set -euo pipefail
program=$1
shift
source "$(dirname "$0")/build.sh"
source "$KORVANTA_ROOT/scripts/test-services.sh"
unset DISPLAY PULSE_SERVER
trap stop_test_services EXIT
start_test_services "$build_dir"
# KORVANTA_TEST_SOUND_SERVER=pipewire: the sound goes through PipeWire's server instead.
if [ "${KORVANTA_TEST_SOUND_SERVER:-}" = pipewire ]; then
    [ -n "${KORVANTA_PIPEWIRE_PULSE_SERVER:-}" ] || { log "no PipeWire server to run on"; exit 1; }
    export PULSE_SERVER=$KORVANTA_PIPEWIRE_PULSE_SERVER PIPEWIRE_RUNTIME_DIR=$KORVANTA_PIPEWIRE_RUNTIME_DIR
fi
bench_home=$(mktemp -d "${TMPDIR:-/tmp}/korvanta-bench-home.XXXXXX")
trap 'stop_test_services; rm -rf "$bench_home"' EXIT
KORVANTA_SOURCE_DIR=$KORVANTA_ROOT HOME=$bench_home XDG_CONFIG_HOME=$bench_home/.config XDG_DATA_HOME=$bench_home/.local/share \
    XDG_CACHE_HOME=$bench_home/.cache TMPDIR=$bench_home "$build_dir/bin/$program" "$@"
