#!/usr/bin/env bash
# Builds and runs the subtitle sound mixing benchmark beside ffmpeg's amix.
#   bench/subtitle_mix/run.sh [--seconds 600]
set -euo pipefail
source "$(dirname "$0")/../support/build.sh"
"$build_dir/bin/korvanta_bench_subtitle_mix" "$@"
