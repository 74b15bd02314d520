#!/usr/bin/env bash
# Builds and runs the recorder start-up benchmark on X and sound servers of its own.
#   bench/recorder_start/run.sh [--runs 5]
exec "$(dirname "$0")/../support/run-in-own-home.sh" bench_recorder_start "$@"
