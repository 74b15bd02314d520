# Starts what the tests need when none runs: an X server with two monitors and RANDR, a
# window manager with a system tray, a PulseAudio server with a null sink and a sine
# source, beside it PipeWire's server with the same devices (test-pipewire.sh), and a headless
# Wayland desktop on that PipeWire (test-wayland.sh). Source it after common.sh;
# stop_test_services ends what it started.

KORVANTA_STARTED_PIDS=()
KORVANTA_SERVICE_DIR=
source "$KORVANTA_ROOT/scripts/test-pipewire.sh"
source "$KORVANTA_ROOT/scripts/test-wayland.sh"

wait_every() { # wait_every <seconds between tries> <tries> <command...>
    local step=$1 tries=$2
    shift 2
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep "$step"
    done
    return 1
}

wait_for() { # wait_for <tries of 0.1 s> <command...>
    # Asked every 20 ms: a service that is up is seen as soon as it is.
    local tries=$(($1 * 5))
    shift
    wait_every 0.02 "$tries" "$@"
}

start_x() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        log "using the running X server $DISPLAY"
        return 0
    fi
    # Two 1920x1080 monitors side by side on one RANDR screen. Xvfb picks a free display
    # number itself and reports it, so parallel runs never share a server by accident.
    local fifo=$KORVANTA_SERVICE_DIR/displayfd
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 3840x1080x24 +extension RANDR +extension Composite +extension MIT-SHM \
        -dpi 96 -nolisten tcp -ac -noreset 3>"$fifo" >"$KORVANTA_SERVICE_DIR/xvfb.log" 2>&1 &
    KORVANTA_STARTED_PIDS+=($!)
    local n
    read -r -t 20 n <"$fifo" || { log "Xvfb did not start"; cat "$KORVANTA_SERVICE_DIR/xvfb.log" >&2; return 1; }
    export DISPLAY=":$n"
    wait_for 100 xdpyinfo || { log "Xvfb did not start"; cat "$KORVANTA_SERVICE_DIR/xvfb.log" >&2; return 1; }
    xrandr --setmonitor KV-1 1920/508x1080/286+0+0 screen >/dev/null 2>&1 || true
    xrandr --setmonitor KV-2 1920/508x1080/286+1920+0 none >/dev/null 2>&1 || true
    KORVANTA_STARTED_X=1
    log "started Xvfb on $DISPLAY"
}

start_window_manager() {
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        return 0
    fi
    HOME="$KORVANTA_SERVICE_DIR" icewm >"$KORVANTA_SERVICE_DIR/icewm.log" 2>&1 &
    KORVANTA_STARTED_PIDS+=($!)
    wait_for 100 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" \
        || log "icewm did not announce itself"
    log "started icewm"
}

# Frameless transparent windows need a compositing manager on X11; without one their
# transparent areas show black.
start_compositor() {
    # Only beside an X server of our own: a running desktop brings its own compositor.
    [ "${KORVANTA_STARTED_X:-}" = 1 ] || return 0
    xcompmgr -n >"$KORVANTA_SERVICE_DIR/xcompmgr.log" 2>&1 &
    KORVANTA_STARTED_PIDS+=($!)
    log "started xcompmgr"
}

# supervise_pulseaudio <dir>: runs the server and starts it again should it stop, on the same
# socket, so that a crash of the server costs the test it happened in, not every test after it.
# Each stop is written to <dir>/stops for report_test_services.
supervise_pulseaudio() {
    local dir=$1
    server=
    trap '[ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; exit 0' TERM
    while :; do
        HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home" \
            pulseaudio -n -F "$dir/default.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
            --disallow-exit --disable-shm=no --log-target=stderr >>"$dir/pulse.log" 2>&1 &
        server=$!
        local status=0
        wait "$server" || status=$?
        printf '%s: exit status %s\n' "$(date +%T)" "$status" >>"$dir/stops"
        sleep 0.5
    done
}

start_pulseaudio() {
    export KORVANTA_TEST_NULL_SINK=korvanta_null
    export KORVANTA_TEST_SINE_SOURCE=korvanta_sine
    export KORVANTA_TEST_SINE_HZ=1000
    if [ -n "${PULSE_SERVER:-}" ] && pactl list short sources 2>/dev/null | grep -q korvanta_sine; then
        log "using the running PulseAudio server $PULSE_SERVER"
        return 0
    fi
    local dir=$KORVANTA_SERVICE_DIR/pulse
    mkdir -p "$dir/runtime" "$dir/home"
    chmod 700 "$dir/runtime"
    cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=korvanta_null rate=48000 channels=2 sink_properties=device.description=Korvanta_Null_Output
load-module module-sine-source source_name=korvanta_sine rate=48000 frequency=$KORVANTA_TEST_SINE_HZ
set-default-sink korvanta_null
set-default-source korvanta_sine
PA
    supervise_pulseaudio "$dir" &
    KORVANTA_STARTED_PIDS+=($!)
    export PULSE_SERVER="unix:$dir/native"
    wait_for 100 pactl info || { log "PulseAudio did not start"; cat "$dir/pulse.log" >&2; return 1; }
    log "started PulseAudio at $PULSE_SERVER"
}

# report_test_services <ctest status> [<status of the run on PipeWire>]: any restart of the sound
# servers; after a failed run also what became of the servers the tests share: whether X
# answers, the sound server's devices and the errors it logged.
report_test_services() {
    local status=$1 dir=$KORVANTA_SERVICE_DIR
    [ -n "$dir" ] || return 0
    report_pipewire "${2:-0}"
    if [ -f "$dir/pulse/stops" ]; then
        log "the sound server stopped during the run and was started again:"
        sed 's/^/  /' "$dir/pulse/stops" >&2
    fi
    [ "$status" -ne 0 ] || return 0
    if [ "${KORVANTA_STARTED_X:-}" = 1 ] && ! xdpyinfo >/dev/null 2>&1; then
        log "the X server $DISPLAY no longer answers"
    fi
    if [ -d "$dir/pulse" ]; then
        local devices
        devices=$( { pactl list short sinks; pactl list short sources; } 2>/dev/null | awk '{print $2}' | tr '\n' ' ') || true
        log "the sound server's devices now: ${devices:-none, or no answer}"
        # The memfd fallback note comes with every run.
        grep -E '^E:' "$dir/pulse/pulse.log" | grep -v 'pstream.c' | tail -n 12 | sed 's/^/  /' >&2 || true
    fi
}

start_test_services() { # start_test_services <build dir>
    KORVANTA_SERVICE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/korvanta-services.XXXXXX")
    start_x
    start_window_manager
    start_compositor
    start_pulseaudio
    start_pipewire
    start_wayland "${1:-}"
}

stop_test_services() {
    local pid
    for pid in "${KORVANTA_STARTED_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${KORVANTA_STARTED_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    KORVANTA_STARTED_PIDS=()
    [ -n "$KORVANTA_SERVICE_DIR" ] && rm -rf "$KORVANTA_SERVICE_DIR"
}
