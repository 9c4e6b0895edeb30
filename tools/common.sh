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

# clear_proxy_variables: unsets every proxy variable of platform/proxyvariables.txt, in lower and
# upper case, so that whatever starts from here reaches the network only as it is told to; and
# no_proxy, which would let the browser past a proxy it is given.
clear_proxy_variables() {
  local name
  while read -r name; do
    case $name in '' | '#'*) continue ;; esac
    unset "$name" "${name^^}"
  done <"$MOSSGRAB_ROOT/platform/proxyvariables.txt"
  unset no_proxy NO_PROXY
}

# QtWebEngine refuses to run as root with its sandbox on; only then do we turn it off.
webengine_environment() {
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
}

# The same for the tests, where Chromium must not reach out for anything either.
webengine_test_environment() {
  webengine_environment
  export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --disable-gpu"
}
