#!/usr/bin/env bash
# The Windows part of the transfer benchmark: our worker's download under Wine's 64-bit loader
# against a plain synchronous WinHTTP loop, on the same loopback server as the Linux part, with
# the Linux client and curl for reference (bench_windows.cpp says what is measured).
#   bench/windows_bench.sh                        64 and 256 MiB, 7 rounds
#   bench/windows_bench.sh --runs 5 --sizes 256M  any other bench_windows option
#   bench/windows_bench.sh --candidate PATH.exe   also time another build of bench_winclient
# Run by bench/run_bench.sh after the Linux part. The Windows programs are built for 64-bit
# Windows in a Release tree of their own (build-windows64-release/), which also holds Wine's
# prefix. Files go to a new folder under $TMPDIR and are removed at the end; nothing but
# 127.0.0.1 is contacted.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
source "$ROOT/tools/common.sh"
BUILD=${MOSSGRAB_BENCH_BUILD:-$ROOT/build-release}
WINBUILD=$ROOT/build-windows64-release
WINE=/usr/lib/wine/wine64  # wine64 puts its loader outside PATH
[ -x "$WINE" ] || { echo "Wine's 64-bit loader is missing: install wine64 (./dev deps)" >&2; exit 1; }

configure_and_build release "$BUILD" --target bench_server bench_client bench_windows >/dev/null
if [ ! -f "$WINBUILD/build.ninja" ]; then
  httplib=$(windows_httplib_header "$ROOT/build-windows-sources") ||
    { echo "cpp-httplib's header could not be fetched" >&2; exit 1; }
  cmake -S "$ROOT/tests/windows" -B "$WINBUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/windows/mingw-x86_64.cmake" -DHTTPLIB_HEADER="$httplib" \
    -DWINDOWS_COMPILE_CHECK=OFF >/dev/null
fi
cmake --build "$WINBUILD" -j 2 --target bench_winclient bench_winplain >/dev/null

WORK=$(mktemp -d "${TMPDIR:-/tmp}/mossgrab-winbench.XXXXXX")
export WINEPREFIX=$WINBUILD/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No .NET or HTML engine: the prefix is made in seconds and without asking.
export WINEDLLOVERRIDES="mscoree,mshtml="
clear_proxy_variables
mkdir -p "$WINEPREFIX"
# One wineserver for the whole run, in the foreground so that its pid is ours to read its CPU
# time from and to wait for.
"$(dirname "$WINE")/wineserver" -f -p &
wineserver_pid=$!
stop_all() {
  "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
  wait "$wineserver_pid" 2>/dev/null || true
  rm -rf "$WORK"
}
trap stop_all EXIT

echo "== Mossgrab transfer benchmark, Windows part, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, Linux $(uname -r), $("$WINE" --version), $(curl --version | head -1 | cut -d' ' -f1-2)"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
"$BUILD/bench/bench_windows" --dir "$WORK" --wine "$WINE" --windows-bin "$WINBUILD" \
  --wineserver "$wineserver_pid" --log "$BUILD/bench-windows.tsv" "$@" || status=1
echo "(every run, one line each: $BUILD/bench-windows.tsv)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
