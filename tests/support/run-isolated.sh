#!/usr/bin/env bash
# run-isolated.sh <home> <command...>: runs a test with its own HOME, XDG folders and TMPDIR,
# made fresh for each run, so no test sees another's settings, history or logs.
set -euo pipefail
home=$1
shift
# The homes' folder lies in the shared /tmp: it must be ours and no link. Others may pass
# through it but not list it: tests that act as another user reach their files below it.
base=$(dirname "$home")
mkdir -p -m 711 "$base"
if [ -L "$base" ] || [ ! -O "$base" ]; then
    echo "run-isolated: $base is not a folder of this user" >&2
    exit 1
fi
chmod 711 "$base"
rm -rf "$home"
mkdir -p "$home"/{config,data,cache,state,tmp,runtime,Videos}
chmod 700 "$home/runtime"
export HOME=$home
export XDG_CONFIG_HOME=$home/config
export XDG_DATA_HOME=$home/data
export XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state
export XDG_RUNTIME_DIR=$home/runtime
export TMPDIR=$home/tmp
# Run as root, the programs' default folder (recordings, history, speech models) is /Korvanta on
# the root volume, which every test and every checkout would share: each test gets a folder of
# its own mounted there, in a mount namespace of its own.
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null \
    && { [ -d /Korvanta ] || mkdir -m 755 /Korvanta; }; then
    mkdir -p "$home/volume-folder"
    exec unshare --mount --propagation private \
        sh -c 'mount --bind "$0" /Korvanta || echo "run-isolated: /Korvanta is shared" >&2; exec "$@"' \
        "$home/volume-folder" "$@"
fi
exec "$@"
