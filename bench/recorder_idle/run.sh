#!/usr/bin/env bash
# Builds and runs the idle recorder benchmark on X and sound servers of its own.
#   bench/recorder_idle/run.sh [--recordings 10] [--seconds 10] [--idle 20] [--recorder path]
exec "$(dirname "$0")/../support/run-in-own-home.sh" bench_recorder_idle "$@"
