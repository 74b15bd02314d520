#!/usr/bin/env bash
# Builds and runs the export benchmark beside ffmpeg on an X server of its own (the GL
# compositor draws on it).
#   bench/export/run.sh [--seconds 60] [--compositor gl|cpu] [--keep folder]
set -euo pipefail
exec "$(dirname "$0")/../support/run-in-own-home.sh" bench_export "$@"
