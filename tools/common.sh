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

# runs_32bit_programs: whether this machine's kernel starts a 32-bit x86 program. Not every
# kernel does (built or booted without it); Wine's 32-bit loader then fails with "Exec format
# error". The probe is the smallest such program: it only exits. MOSSGRAB_WINDOWS_64_ONLY=1
# answers no, so that the 64-bit path can be tried on any machine.
runs_32bit_programs() {
  [ "${MOSSGRAB_WINDOWS_64_ONLY:-0}" = 1 ] && return 1
  local dir status
  dir=$(mktemp -d)
  printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$dir/probe.s"
  as --32 -o "$dir/probe.o" "$dir/probe.s" 2>/dev/null &&
    ld -m elf_i386 -o "$dir/probe" "$dir/probe.o" 2>/dev/null &&
    "$dir/probe" 2>/dev/null
  status=$?
  rm -rf "$dir"
  return $status
}

# windows_httplib_header DIR: prints the path of cpp-httplib's single header, fetched once into
# DIR. Debian packages the library split into a header and a Linux shared library; the Windows
# test servers need the header that holds it all, which is in Debian's source package. The
# download goes through apt with a private list of Debian's source archive (checked against
# Debian's keys as any apt download), so the machine's own apt setting stays as it is.
windows_httplib_header() {
  local dir=$1 header
  header=$(find "$dir" -path '*cpp-httplib*/httplib.h' -print -quit 2>/dev/null)
  if [ -z "$header" ]; then
    local apt_options
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    echo "deb-src http://deb.debian.org/debian bookworm main" >"$dir/sources.list"
    apt_options=(-q -o "Dir::Etc::sourcelist=$dir/sources.list" -o Dir::Etc::sourceparts=-
                 -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o Debug::NoLocking=1)
    (cd "$dir" && apt-get "${apt_options[@]}" update >/dev/null &&
       apt-get "${apt_options[@]}" source --download-only cpp-httplib >/dev/null 2>&1 &&
       mkdir -p source && tar -xf cpp-httplib_*.orig.tar.* -C source) || return 1
    header=$(find "$dir" -path '*cpp-httplib*/httplib.h' -print -quit)
  fi
  [ -n "$header" ] && echo "$header"
}
