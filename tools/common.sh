# Shell functions shared by ./dev and the scripts under tests/, bench/ and fuzz/. Source it:
#   source "<checkout>/tools/common.sh"
# MOSSGRAB_ROOT is the checkout this file belongs to.
MOSSGRAB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# configure_and_build PRESET DIR [cmake --build options...]
# Configures DIR from the CMake preset the first time (CMakePresets.json is the one place that
# says how each build is set up), then builds it two jobs at a time: the machine is shared.
configure_and_build() {
  local preset=$1 dir=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$MOSSGRAB_ROOT" -B "$dir" --preset "$preset" >/dev/null || return 1
  fi
  cmake --build "$dir" -j 2 "$@"
}
