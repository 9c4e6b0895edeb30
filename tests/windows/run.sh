#!/usr/bin/env bash
# The Windows check, in three steps:
#   1. every unit of the core (retrieval/, dragdrop/, platform/, skin/) compiled for 32-bit
#      Windows with mingw-w64 against this machine's Qt 6 and libcurl headers, warnings as errors;
#   2. the core as the Windows program builds it (the WinHTTP client, the system proxy query,
#      the OLE drop target, the video's way onto disk), built with the core's suites that run on
#      Linux too and the suites of the Windows pieces, and run under Wine in a private X server
#      (the clipboard and OLE need one): built for 64-bit Windows and run under Wine's 64-bit
#      loader on every machine, and built for 32-bit Windows and run under the 32-bit loader
#      where this machine can start 32-bit programs. MOSSGRAB_WINDOWS_64_ONLY=1 leaves the 32-bit
#      run out anyway.
#   3. the native program (win32/): built for 32- and 64-bit Windows, and the 64-bit one run
#      under Wine in desktop tests (native.sh).
# Each unit compiled and each suite case counts as one check. Ends with "N passed, M failed" and
# exits non-zero on any failure. The builds and Wine's prefixes live in build-windows/ (32-bit)
# and build-windows64/ (64-bit).
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
source "$ROOT/tools/common.sh"
passed=0
failed=0

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# configure BUILD TOOLCHAIN [cmake options...]: configures the tree the first time.
configure() {
  local build=$1 toolchain=$2 log httplib
  shift 2
  # A tree configured before the suites needed cpp-httplib's header is configured again.
  [ -f "$build/build.ninja" ] && grep -q '^HTTPLIB_HEADER:FILEPATH=.' "$build/CMakeCache.txt" &&
    return 0
  if ! httplib=$(windows_httplib_header "$ROOT/build-windows-sources"); then
    echo "cpp-httplib's header could not be fetched from Debian's source archive"
    return 1
  fi
  log=$(mktemp)
  if ! cmake -S "$ROOT/tests/windows" -B "$build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/windows/$toolchain" -DHTTPLIB_HEADER="$httplib" \
      "$@" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

# Step 1. Warnings are errors, so a unit with either fails and is compiled again next time.
BUILD32=$ROOT/build-windows
configure "$BUILD32" mingw-i686.cmake || { failed=$((failed + 1)); finish; }
log=$BUILD32/compile.log
cmake --build "$BUILD32" -j2 --target windows_units -- -k 0 >"$log" 2>&1
build_status=$?
units=$(grep -c '^build CMakeFiles/windows_units\.dir/.*\.obj: ' "$BUILD32/build.ninja")
broken=$(grep -c '^FAILED: ' "$log")
warnings=$(grep -c '\[-Werror=' "$log")
errors=$(($(grep -c ': error: ' "$log") - warnings))
if [ "$broken" -gt 0 ] || [ "$build_status" -ne 0 ]; then
  grep -E ': (error|warning): |^FAILED: ' "$log" | grep -v '^FAILED: ' | head -50
  [ "$broken" -eq 0 ] && broken=1
fi
echo "Windows compile check: $units units, $((units - broken)) clean, $broken failed" \
     "($errors errors, $warnings warnings)"
passed=$((passed + units - broken))
failed=$((failed + broken))

# Step 2.
# wine_suite NAME BUILD LOADER WINEARCH: builds windows_tests.exe in BUILD and runs it under
# LOADER in a prefix of its own, adding its cases to the counts.
wine_suite() {
  local name=$1 build=$2 loader=$3 arch=$4 server wine_log wine_status scratch
  if ! cmake --build "$build" -j2 --target windows_tests >"$build/tests-build.log" 2>&1; then
    cat "$build/tests-build.log"
    failed=$((failed + 1))
    return
  fi
  server=$(dirname "$loader")/wineserver
  scratch=$(mktemp -d)
  wine_log=$build/wine.log
  # No .NET or HTML engine: the prefix is made in seconds and without asking.
  WINEPREFIX=$build/wineprefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c '"$1" "$2" --gtest_shuffle "$3"; status=$?; "$4" -k; exit $status' run \
    "$loader" "$build/windows_tests.exe" "Z:${scratch//\//\\}" "$server" \
    >"$wine_log" 2>&1
  wine_status=$?
  rm -rf "$scratch"
  sed -i 's/\r$//' "$wine_log"  # the Windows C library ends its lines with CR LF
  # GoogleTest's closing lines: "[  PASSED  ] N tests." and, on failures, the failed cases. The
  # cases run in a new order each time (each must leave the state as it found it); the seed
  # printed here gives the same order again with --gtest_random_seed.
  grep -E '^\[  FAILED  \] [^0-9]|^\[  PASSED  \]|^Note: Randomizing' "$wine_log"
  local ran passed_here skipped_here failed_here
  ran=$(grep -Eo '^\[==========\] [0-9]+ tests? from .* ran' "$wine_log" | grep -Eo '[0-9]+' | head -1)
  passed_here=$(grep -Eo '^\[  PASSED  \] [0-9]+' "$wine_log" | grep -Eo '[0-9]+$')
  # A case that cannot run on Windows says why and is skipped: neither passed nor failed.
  skipped_here=$(grep -Eo '^\[  SKIPPED \] [0-9]+ tests?, listed below' "$wine_log" |
    grep -Eo '^[^0-9]*[0-9]+' | grep -Eo '[0-9]+$')
  skipped_here=${skipped_here:-0}
  if [ -z "$ran" ] || [ -z "$passed_here" ]; then
    echo "The $name Wine suite did not finish (exit $wine_status):"
    tail -20 "$wine_log"
    failed=$((failed + 1))
    return
  fi
  failed_here=$((ran - passed_here - skipped_here))
  grep -E '^\[  SKIPPED \] [^0-9].*\)$' "$wine_log" | sed 's/ ([0-9]* ms)$//'
  echo "Wine suite, $name: $passed_here passed, $failed_here failed, $skipped_here skipped"
  passed=$((passed + passed_here))
  failed=$((failed + failed_here))
  [ "$wine_status" -eq 0 ] || [ "$failed_here" -ne 0 ] || failed=$((failed + 1))
}

# Wine's wininet also reads http_proxy when the registry has the proxy off.
clear_proxy_variables

BUILD64=$ROOT/build-windows64
wine64_loader=/usr/lib/wine/wine64  # wine64 puts its loader outside PATH
if [ ! -x "$wine64_loader" ]; then
  echo "Wine's 64-bit loader is missing: install wine64 (./dev deps)"
  failed=$((failed + 1))
elif configure "$BUILD64" mingw-x86_64.cmake -DWINDOWS_COMPILE_CHECK=OFF; then
  wine_suite 64-bit "$BUILD64" "$wine64_loader" win64
else
  failed=$((failed + 1))
fi

# The 32-bit run, where the machine can start the 32-bit loader at all.
wine32_loader=$(dpkg -L wine32:i386 2>/dev/null | grep -m1 '/lib/wine/wine$')
if [ "${MOSSGRAB_WINDOWS_64_ONLY:-0}" = 1 ]; then
  echo "Wine suite, 32-bit: not run here: MOSSGRAB_WINDOWS_64_ONLY=1 asks for the 64-bit run alone"
elif ! runs_32bit_programs; then
  echo "Wine suite, 32-bit: not run here: this machine's kernel cannot start 32-bit programs" \
       "(Exec format error)"
elif [ -z "$wine32_loader" ] || [ ! -x "$wine32_loader" ]; then
  echo "Wine's 32-bit loader is missing: install wine32 (./dev deps)"
  failed=$((failed + 1))
elif ! version=$(WINEPREFIX=$BUILD32/wineprefix "$wine32_loader" --version 2>&1); then
  echo "Wine suite, 32-bit: not run here: Wine's 32-bit loader does not start: $version"
else
  wine_suite 32-bit "$BUILD32" "$wine32_loader" win32
fi

# Step 3: the native program (win32/), built for 32- and 64-bit Windows, and its desktop tests
# under Wine's 64-bit loader (native.sh).
native_log=$(mktemp)
"$ROOT/tests/windows/native.sh" >"$native_log" 2>&1
native_status=$?
native_summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$native_log" | tail -1)
grep -vE '^[0-9]+ passed, [0-9]+ failed$' "$native_log"
rm -f "$native_log"
if [ -z "$native_summary" ]; then
  echo "The native program's checks did not finish (exit $native_status)"
  failed=$((failed + 1))
else
  echo "Native program: $native_summary"
  passed=$((passed + $(echo "$native_summary" | cut -d' ' -f1)))
  failed=$((failed + $(echo "$native_summary" | cut -d' ' -f3)))
  [ "$native_status" -eq 0 ] || [ "$(echo "$native_summary" | cut -d' ' -f3)" -gt 0 ] || failed=$((failed + 1))
fi
finish
