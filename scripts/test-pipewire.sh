# PipeWire's sound server beside the PulseAudio one, for the sound tests' second run: a private
# session bus, pipewire, WirePlumber and pipewire-pulse under a runtime folder of their own,
# with the PulseAudio server's devices (a null sink and a sine source). Sourced by
# test-services.sh, whose log, wait_every and KORVANTA_STARTED_PIDS it uses. It exports
#   KORVANTA_SESSION_BUS            the bus's address
#   KORVANTA_PIPEWIRE_RUNTIME_DIR   the folder holding pipewire-0
#   KORVANTA_PIPEWIRE_PULSE_SERVER  pipewire-pulse's address
# and leaves DBUS_SESSION_BUS_ADDRESS and PULSE_SERVER as they are.

# What the server needs; without one of them the second run is skipped.
KORVANTA_PIPEWIRE_PROGRAMS=(dbus-daemon pipewire wireplumber pipewire-pulse pw-metadata pactl sox)

# write_pipewire_config <dir>: the bus's policy, the devices, and WirePlumber without device
# monitors (a private server must not take a desktop's sound cards, cameras or headsets).
write_pipewire_config() {
    local dir=$1
    mkdir -p "$dir/runtime" "$dir/home" "$dir/state" "$dir/config/pipewire/pipewire.conf.d" \
        "$dir/config/wireplumber/main.lua.d" "$dir/config/wireplumber/bluetooth.lua.d"
    chmod 700 "$dir/runtime"
    # xdg-desktop-portal 1.16 sends its replies to gdbus in a way the bus delivers only where
    # eavesdropping is allowed.
    cat >"$dir/bus.conf" <<BUS
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
BUS
    # pipewire-pulse 0.3.65 has no module-sine-source, and PipeWire's test source cannot be
    # given a frequency from the command line: the sine comes through a pipe source.
    mkfifo "$dir/sine.fifo"
    cat >"$dir/config/pipewire/pipewire.conf.d/korvanta.conf" <<PW
context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = korvanta_null
            node.description = Korvanta_Null_Output
            media.class      = Audio/Sink
            audio.rate       = 48000
            audio.channels   = 2
            audio.position   = [ FL FR ]
        }
    }
]
context.modules = [
    { name = libpipewire-module-pipe-tunnel
        args = {
            tunnel.mode    = source
            pipe.filename  = "$dir/sine.fifo"
            audio.format   = S16LE
            audio.rate     = 48000
            audio.channels = 1
            stream.props   = { node.name = korvanta_sine node.description = korvanta_sine }
        }
    }
]
PW
    printf '%s_monitor.enabled = false\n' alsa v4l2 libcamera >"$dir/config/wireplumber/main.lua.d/51-korvanta.lua"
    printf 'bluez_monitor.enabled = false\n' >"$dir/config/wireplumber/bluetooth.lua.d/51-korvanta.lua"
}

# pipewire_ready <pulse address>: pipewire-pulse answers with both devices as defaults.
pipewire_ready() {
    local info
    info=$(PULSE_SERVER=$1 pactl info 2>/dev/null) || return 1
    grep -q '^Default Sink: korvanta_null$' <<<"$info" && grep -q '^Default Source: korvanta_sine$' <<<"$info"
}

# supervise_pipewire <dir>: runs pipewire, WirePlumber, pipewire-pulse and the sine's feed, and
# starts them all again on the same sockets should one of them stop, so that a crash costs the
# test it happened in, not every test after it. Each stop is written to <dir>/stops.
supervise_pipewire() {
    local dir=$1
    local pids=() names=()
    trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; exit 0' TERM
    export HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state
    export DBUS_SESSION_BUS_ADDRESS=$KORVANTA_SESSION_BUS PULSE_SERVER=unix:$dir/runtime/pulse/native
    unset PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY
    while :; do
        pids=() names=()
        pipewire >>"$dir/pipewire.log" 2>&1 &
        pids+=($!) names+=(pipewire)
        # A step that never comes shows as the server's stop below, or as start_pipewire's timeout.
        wait_every 0.02 500 test -S "$dir/runtime/pipewire-0" || true
        wireplumber >>"$dir/wireplumber.log" 2>&1 &
        pids+=($!) names+=(wireplumber)
        # The session manager is ready once it has made the metadata of the defaults.
        wait_every 0.02 500 sh -c 'pw-metadata -n default | grep -q Found' || true
        pipewire-pulse >>"$dir/pipewire-pulse.log" 2>&1 &
        pids+=($!) names+=(pipewire-pulse)
        # Opening the pipe waits for pipewire, its reader; its reading paces the sine.
        sox -q -n -t raw -r 48000 -e signed -b 16 -c 1 - synth sine "$KORVANTA_TEST_SINE_HZ" vol 0.5 \
            >"$dir/sine.fifo" 2>>"$dir/sox.log" &
        pids+=($!) names+=(sox)
        wait_every 0.02 500 pactl info || true
        pactl set-default-sink korvanta_null >/dev/null 2>&1 || true
        pactl set-default-source korvanta_sine >/dev/null 2>&1 || true
        local stopped= status=0 i name=
        wait -n -p stopped "${pids[@]}" || status=$?
        for i in "${!pids[@]}"; do
            [ "${pids[$i]}" = "$stopped" ] && name=${names[$i]}
        done
        printf '%s: %s, exit status %s\n' "$(date +%T)" "${name:-a process}" "$status" >>"$dir/stops"
        kill "${pids[@]}" 2>/dev/null || true
        wait "${pids[@]}" 2>/dev/null || true
        sleep 0.5
    done
}

start_pipewire() {
    if [ -n "${KORVANTA_PIPEWIRE_PULSE_SERVER:-}" ] && [ -n "${KORVANTA_PIPEWIRE_RUNTIME_DIR:-}" ] &&
        pipewire_ready "$KORVANTA_PIPEWIRE_PULSE_SERVER"; then
        log "using the running PipeWire server $KORVANTA_PIPEWIRE_PULSE_SERVER"
        return 0
    fi
    local program missing=()
    for program in "${KORVANTA_PIPEWIRE_PROGRAMS[@]}"; do
        command -v "$program" >/dev/null 2>&1 || missing+=("$program")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        log "no PipeWire server for the sound tests' second run (${missing[*]} not installed): skipped"
        return 0
    fi
    local dir=$KORVANTA_SERVICE_DIR/pipewire started
    started=$(date +%s%N)
    write_pipewire_config "$dir"
    local fifo=$dir/bus-address
    mkfifo "$fifo"
    HOME=$dir/home XDG_RUNTIME_DIR=$dir/runtime dbus-daemon --config-file="$dir/bus.conf" --nofork \
        --print-address=3 3>"$fifo" >"$dir/bus.log" 2>&1 &
    KORVANTA_STARTED_PIDS+=($!)
    local address
    if ! read -r -t 10 address <"$fifo"; then
        log "the session bus for PipeWire did not start: the sound tests' second run fails"
        cat "$dir/bus.log" >&2
        KORVANTA_PIPEWIRE_FAILED=1
        return 0
    fi
    export KORVANTA_SESSION_BUS=$address
    supervise_pipewire "$dir" 2>>"$dir/supervisor.log" &
    KORVANTA_STARTED_PIDS+=($!)
    local pulse=unix:$dir/runtime/pulse/native
    if ! wait_every 0.02 500 pipewire_ready "$pulse"; then
        log "PipeWire's server did not start: the sound tests' second run fails"
        tail -n 20 "$dir"/pipewire.log "$dir"/wireplumber.log "$dir"/pipewire-pulse.log >&2 || true
        KORVANTA_PIPEWIRE_FAILED=1
        return 0
    fi
    export KORVANTA_PIPEWIRE_RUNTIME_DIR=$dir/runtime
    export KORVANTA_PIPEWIRE_PULSE_SERVER=$pulse
    log "started PipeWire's server at $pulse in $((($(date +%s%N) - started) / 1000000)) ms"
}

# report_pipewire <ctest status>: restarts of the server; after a failed run, its devices and
# the errors it logged.
report_pipewire() {
    local status=$1 dir=$KORVANTA_SERVICE_DIR/pipewire
    [ -d "$dir" ] || return 0
    if [ -f "$dir/stops" ]; then
        log "PipeWire's server stopped during the run and was started again:"
        sed 's/^/  /' "$dir/stops" >&2
    fi
    [ "$status" -ne 0 ] && [ -n "${KORVANTA_PIPEWIRE_PULSE_SERVER:-}" ] || return 0
    local devices
    devices=$( { PULSE_SERVER=$KORVANTA_PIPEWIRE_PULSE_SERVER pactl list short sinks
                 PULSE_SERVER=$KORVANTA_PIPEWIRE_PULSE_SERVER pactl list short sources; } 2>/dev/null |
        awk '{print $2}' | tr '\n' ' ') || true
    log "PipeWire's devices now: ${devices:-none, or no answer}"
    grep -hE '^[EC] ' "$dir"/pipewire.log "$dir"/wireplumber.log "$dir"/pipewire-pulse.log 2>/dev/null |
        tail -n 12 | sed 's/^/  /' >&2 || true
}

# run_sound_tests_on_pipewire <build dir> [ctest arguments...]: the tests labelled sound once more,
# against PipeWire's server; 0 when they passed or there is no server to run them on.
run_sound_tests_on_pipewire() {
    local build_dir=$1
    shift
    [ -z "${KORVANTA_PIPEWIRE_FAILED:-}" ] || return 1
    if [ -z "${KORVANTA_PIPEWIRE_PULSE_SERVER:-}" ]; then
        log "the sound tests' run on PipeWire's server: skipped, there is none"
        return 0
    fi
    log "the sound tests again, on PipeWire's server"
    local started=$SECONDS status=0
    PULSE_SERVER=$KORVANTA_PIPEWIRE_PULSE_SERVER PIPEWIRE_RUNTIME_DIR=$KORVANTA_PIPEWIRE_RUNTIME_DIR \
        KORVANTA_TEST_SOUND_SERVER=pipewire \
        ctest --test-dir "$build_dir" --output-on-failure --parallel "${KORVANTA_TEST_JOBS:-8}" -L '^sound$' "$@" ||
        status=$?
    log "the run on PipeWire's server took $((SECONDS - started)) s"
    return "$status"
}
