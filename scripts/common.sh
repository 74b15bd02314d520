# Shared by scripts/run and scripts/test. Source it; it defines functions only.

KORVANTA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# ccache, where present, shares objects between build trees of several checkouts.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$KORVANTA_ROOT}

log() { printf '[korvanta] %s\n' "$*" >&2; }

# Installs the Debian packages of scripts/packages.txt that are missing.
install_packages() {
    local wanted provided missing=()
    wanted=$(grep -v '^\s*#' "$KORVANTA_ROOT/scripts/packages.txt" | grep -v '^\s*$')
    # Names that installed packages provide count as present (e.g. npm bundled with a nodejs
    # from another archive), so apt is never asked to replace a working installation.
    provided=$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null |
        awk '$1 == "ii" { $1 = ""; print }' | tr ',' '\n' | sed 's/(.*)//; s/^ *//; s/ *$//' | sort -u)
    for pkg in $wanted; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' && continue
        grep -qxF "$pkg" <<<"$provided" && continue
        missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    log "installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -q "${missing[@]}" >/dev/null
}

# configure_and_build <build dir> [cmake options...]: configures once, then builds incrementally.
configure_and_build() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$KORVANTA_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    else
        # An option the existing tree was configured without is applied once.
        local option name value
        for option in "$@"; do
            [[ $option == -D*=* ]] || continue
            name=${option#-D}
            value=${name#*=}
            name=${name%%=*}
            if ! grep -qE "^${name}(:[A-Z]+)?=${value}\$" "$dir/CMakeCache.txt"; then
                cmake -S "$KORVANTA_ROOT" -B "$dir" "$@" >/dev/null
                break
            fi
        done
    fi
    cmake --build "$dir" --parallel "${KORVANTA_BUILD_JOBS:-$(nproc)}"
}
