# Sourced by the benchmark run scripts: installs missing packages and builds the tree into
# $build_dir (KORVANTA_BUILD_DIR, else build/).
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"
build_dir=${KORVANTA_BUILD_DIR:-$KORVANTA_ROOT/build}
install_packages
configure_and_build "$build_dir"
