#!/usr/bin/env bash
# Builds and runs the editor start-up benchmark on X and sound servers of its own.
#   bench/editor_open/run.sh [--runs 5] [--minutes 10]
exec "$(dirname "$0")/../support/run-in-own-home.sh" bench_editor_open "$@"
