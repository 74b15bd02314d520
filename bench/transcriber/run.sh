#!/usr/bin/env bash
# Builds and runs the transcriber benchmark: the plug-in beside whisper-cli, same model and sound.
#   bench/transcriber/run.sh [--model ggml-x.bin] [--audio speech.wav] [--seconds 60] [--threads 4] [--runs 3]
set -euo pipefail
source "$(dirname "$0")/../support/build.sh"
"$build_dir/bin/bench_transcriber" "$@"
