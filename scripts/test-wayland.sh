# The headless Wayland desktop of the tests: sway with two 1920x1080 outputs side by side
# (HEADLESS-1 at 0,0 and HEADLESS-2 at 1920,0) and Xwayland, and the ScreenCast portal
# (xdg-desktop-portal with its wlroots back-end) on the tests' session bus and PipeWire.
# Sourced by test-services.sh; start_wayland <build dir> exports for the tests:
#   KORVANTA_WAYLAND_DISPLAY        the Wayland socket, an absolute path (as WAYLAND_DISPLAY)
#   KORVANTA_XWAYLAND_DISPLAY       Xwayland's display, ":n"
#   KORVANTA_SWAYSOCK               sway's IPC socket (as SWAYSOCK, for swaymsg)
#   KORVANTA_WAYLAND_CHOOSER_FILE   the output name the portal's chooser answers with
#   KORVANTA_WAYLAND_CHOOSER_CALLS  one line for each time the chooser was asked
#   KORVANTA_WAYLAND_SWAY_PID, KORVANTA_WAYLAND_PORTAL_BACKEND_PID  sway's and the portal
#                                   back-end's process ids (the benchmarks charge their CPU)
# beside the bus and PipeWire variables of start_pipewire. Without the packages it logs and
# exports none of them, and the tests that need them skip.

wayland_bus_has() { # wayland_bus_has <name>
    dbus-send --bus="$KORVANTA_SESSION_BUS" --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

start_wayland() {
    local build_dir=${1:-$KORVANTA_ROOT/build} program
    local preload=$build_dir/tests/bin/libkorvanta_screencopyshm.so
    for program in sway Xwayland grim swaymsg xrandr dbus-send /usr/libexec/xdg-desktop-portal \
        /usr/libexec/xdg-desktop-portal-wlr /usr/libexec/xdg-permission-store; do
        command -v "$program" >/dev/null || { log "no Wayland desktop for the tests: $program is missing"; return 0; }
    done
    [ -f "$preload" ] || { log "no Wayland desktop for the tests: $preload was not built"; return 0; }
    [ -n "${KORVANTA_SESSION_BUS:-}" ] && [ -n "${KORVANTA_PIPEWIRE_RUNTIME_DIR:-}" ] \
        || { log "no Wayland desktop for the tests: no session bus and PipeWire"; return 0; }

    local started=$EPOCHREALTIME dir=$KORVANTA_SERVICE_DIR/wayland
    mkdir -p -m 700 "$dir/runtime" "$dir/portal-runtime" "$dir/home" "$dir/data"
    local portal_env=(DBUS_SESSION_BUS_ADDRESS="$KORVANTA_SESSION_BUS" XDG_RUNTIME_DIR="$dir/portal-runtime"
        PIPEWIRE_RUNTIME_DIR="$KORVANTA_PIPEWIRE_RUNTIME_DIR" XDG_DATA_HOME="$dir/data" HOME="$dir/home"
        XDG_CONFIG_HOME="$dir/home" XDG_CURRENT_DESKTOP=sway)
    # Restore tokens are kept by the permission store; it needs nothing else, so it starts first.
    env "${portal_env[@]}" /usr/libexec/xdg-permission-store >"$dir/permission-store.log" 2>&1 &
    KORVANTA_STARTED_PIDS+=($!)
    wayland_start_sway "$dir" || return 1
    # The portal's back-end comes up while Xwayland does.
    wayland_start_portal_backend "$dir" "$preload" "${portal_env[@]}"
    wayland_check_xwayland || return 1
    local desktop_ready=$EPOCHREALTIME
    wait_for 100 wayland_bus_has org.freedesktop.impl.portal.desktop.wlr \
        || { log "xdg-desktop-portal-wlr did not start"; tail -n 20 "$dir/xdpw.log" >&2; return 1; }
    wait_for 100 wayland_bus_has org.freedesktop.impl.portal.PermissionStore \
        || { log "xdg-permission-store did not start"; tail -n 20 "$dir/permission-store.log" >&2; return 1; }
    # xdg-desktop-portal picks the wlroots back-end by the UseIn= of portals/wlr.portal.
    env "${portal_env[@]}" /usr/libexec/xdg-desktop-portal >"$dir/portal.log" 2>&1 &
    KORVANTA_STARTED_PIDS+=($!)
    wait_for 100 wayland_bus_has org.freedesktop.portal.Desktop \
        || { log "xdg-desktop-portal did not start"; tail -n 20 "$dir/portal.log" >&2; return 1; }
    log "started the Wayland desktop $KORVANTA_WAYLAND_DISPLAY (Xwayland $KORVANTA_XWAYLAND_DISPLAY) and its" \
        "ScreenCast portal in $(wayland_seconds "$started" "$EPOCHREALTIME") s (the desktop with Xwayland in" \
        "$(wayland_seconds "$started" "$desktop_ready") s)"
}

wayland_start_sway() { # wayland_start_sway <dir>
    local dir=$1
    # Outputs made later take their place from these lines as they appear. (A comma would part
    # two sway commands.)
    cat >"$dir/sway.conf" <<SWAY
output HEADLESS-1 resolution 1920x1080 position 0 0
output HEADLESS-2 resolution 1920x1080 position 1920 0
default_border none
xwayland enable
# X11 windows float, as on the stacking desktops (GNOME, KDE) whose users run the recorder: tiled,
# its main window would be stretched beside the tests' pictures.
for_window [shell="xwayland"] floating enable
SWAY
    # sway will not run as root: uid 1000 of a user namespace. Headless, no input devices (the
    # libinput back-end would take the terminal), rendered by pixman (there is no DRM device).
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman \
        unshare --user --map-user=1000 --map-group=1000 sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
    export KORVANTA_WAYLAND_SWAY_PID=$!
    KORVANTA_STARTED_PIDS+=($KORVANTA_WAYLAND_SWAY_PID)
    wait_for 100 sh -c "ls '$dir'/runtime/sway-ipc.*.sock && ls '$dir'/runtime/wayland-*.lock" \
        || { log "sway did not start"; tail -n 20 "$dir/sway.log" >&2; return 1; }
    local socket
    socket=$(ls "$dir"/runtime/wayland-*.lock)
    export KORVANTA_WAYLAND_DISPLAY=${socket%.lock}
    KORVANTA_SWAYSOCK=$(ls "$dir"/runtime/sway-ipc.*.sock)
    export KORVANTA_SWAYSOCK
    { SWAYSOCK=$KORVANTA_SWAYSOCK swaymsg create_output \
        && SWAYSOCK=$KORVANTA_SWAYSOCK swaymsg output HEADLESS-2 resolution 1920x1080 position 1920 0; } >/dev/null \
        || { log "sway did not make its second output"; return 1; }
    local outputs
    outputs=$(SWAYSOCK=$KORVANTA_SWAYSOCK swaymsg -p -t get_outputs |
        awk '/^Output /{ name = $2 } /Current mode:/{ mode = $3 } /Position:/{ printf "%s%s@%s,%s", sep, name, $2, mode; sep = " " }')
    [ "$outputs" = "HEADLESS-1@0,0,1920x1080 HEADLESS-2@1920,0,1920x1080" ] \
        || { log "sway's outputs are not as set: $outputs"; return 1; }
}

# Xwayland's display is the one whose lock file names sway; Xwayland itself starts with its first
# client, here the check that it shows both outputs as RandR monitors.
wayland_check_xwayland() {
    local sway=$KORVANTA_WAYLAND_SWAY_PID lock monitors
    wait_for 50 sh -c "grep -lw $sway /tmp/.X*-lock" || { log "Xwayland has no display"; return 1; }
    lock=$(grep -lw "$sway" /tmp/.X*-lock | head -n 1)
    lock=${lock#/tmp/.X}
    export KORVANTA_XWAYLAND_DISPLAY=:${lock%-lock}
    monitors=$(DISPLAY=$KORVANTA_XWAYLAND_DISPLAY xrandr --listmonitors 2>&1) || true
    grep -q '^Monitors: 2$' <<<"$monitors" && grep -q ' 1920/[0-9]*x1080/[0-9]*+0+0 ' <<<"$monitors" \
        && grep -q ' 1920/[0-9]*x1080/[0-9]*+1920+0 ' <<<"$monitors" \
        || { log "Xwayland does not show the two outputs: $monitors"; return 1; }
}

# xdg-desktop-portal-wlr, its chooser answering with the output named in a file and counting its
# calls, and the preload that lets version 0.7.0 cast from pixman (shared memory only).
wayland_start_portal_backend() { # wayland_start_portal_backend <dir> <preload> <environment...>
    local dir=$1 preload=$2
    shift 2
    export KORVANTA_WAYLAND_CHOOSER_FILE=$dir/chooser KORVANTA_WAYLAND_CHOOSER_CALLS=$dir/chooser-calls
    echo HEADLESS-1 >"$KORVANTA_WAYLAND_CHOOSER_FILE"
    : >"$KORVANTA_WAYLAND_CHOOSER_CALLS"
    cat >"$dir/xdpw.conf" <<XDPW
[screencast]
chooser_type=simple
chooser_cmd=echo call >> '$KORVANTA_WAYLAND_CHOOSER_CALLS'; cat '$KORVANTA_WAYLAND_CHOOSER_FILE'
XDPW
    env "$@" WAYLAND_DISPLAY="$KORVANTA_WAYLAND_DISPLAY" XDPW_PERSIST_MODE=permanent LD_PRELOAD="$preload" \
        /usr/libexec/xdg-desktop-portal-wlr -c "$dir/xdpw.conf" -l INFO >"$dir/xdpw.log" 2>&1 &
    export KORVANTA_WAYLAND_PORTAL_BACKEND_PID=$!
    KORVANTA_STARTED_PIDS+=($!)
}

wayland_seconds() { # wayland_seconds <from> <to>: EPOCHREALTIME values
    awk -v from="$1" -v to="$2" 'BEGIN { printf "%.2f", to - from }'
}
