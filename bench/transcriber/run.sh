#!/usr/bin/env bash
# Builds and runs the transcriber benchmark: the plug-in beside whisper-cli, same model and sound.
#   bench/transcriber/run.sh [--model ggml-x.bin] [--audio speech.wav] [--seconds 60] [--threads 4] [--runs 3]
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

build_dir=${KORVANTA_BUILD_DIR:-$KORVANTA_ROOT/build}
install_packages
configure_and_build "$build_dir"
"$build_dir/bin/bench_transcriber" "$@"
