#!/usr/bin/env bash
# The Windows check, in three steps:
#   1. every unit of the core (retrieval/, dragdrop/, platform/, skin/) compiled for 32-bit
#      Windows with mingw-w64 against this machine's Qt 6 and libcurl headers, warnings as errors;
#   2. the core as the Windows program builds it (the WinHTTP client, the system proxy query,
#      the OLE drop target, the video's way onto disk), built with the core's suites that run on
#      Linux too and the suites of the Windows pieces, and run under Wine in a private X server
#      (the clipboard and OLE need one): built for 64-bit Windows and run under Wine's 64-bit
#      loader, and built for 32-bit Windows and run under Wine's 32-bit loader: the machine's
#      own where the kernel starts 32-bit programs, else the one of a Debian 12 tree under
#      qemu-i386 in a namespace of the run's own (tools/wine32tree.sh), where a user namespace
#      can mount its own binfmt_misc; where neither can, one line says so.
#      MOSSGRAB_WINDOWS_64_ONLY=1 leaves the 32-bit runs out anyway.
#      The suite's https cases speak to mossgrab-tls-service, started here on Linux (it is built
#      in the plain build's tree, build/) and named to the suite in MOSSGRAB_TLS_SERVICE.
#   3. the native program (win32/): built for 32- and 64-bit Windows, the 32-bit one the very
#      program the zip ships, and both run under Wine in desktop tests (native.sh).
# Each unit compiled and each suite case counts as one check. Ends with the 64-bit and the
# 32-bit counts apart, then "N passed, M failed" for all, and exits non-zero on any failure. The
# builds and Wine's prefixes live in build-windows/ (32-bit) and build-windows64/ (64-bit).
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
source "$ROOT/tools/common.sh"
passed=0
failed=0
# The counts of the 32-bit and the 64-bit runs apart (the compile check is 32-bit).
declare -A passed_in=([32]=0 [64]=0) failed_in=([32]=0 [64]=0)
count() { # BITS PASSED FAILED
  passed_in[$1]=$((passed_in[$1] + $2)) failed_in[$1]=$((failed_in[$1] + $3))
  passed=$((passed + $2)) failed=$((failed + $3))
}

finish() {
  echo "Windows, 64-bit: ${passed_in[64]} passed, ${failed_in[64]} failed"
  echo "Windows, 32-bit: ${passed_in[32]} passed, ${failed_in[32]} failed"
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
configure "$BUILD32" mingw-i686.cmake || { count 32 0 1; finish; }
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
count 32 $((units - broken)) "$broken"

# Step 2.
# last_case_started LOG: ", in CASE" for the last case the log shows started and not ended (the
# case a crash or the time limit stopped), or nothing.
last_case_started() {
  awk '/^\[ RUN      \] / {name = $4} /^\[ +(OK|FAILED|SKIPPED) +\] / {name = ""}
       END {if (name != "") printf ", in %s", name}' "$1"
}

# wine_suite BITS BUILD LOADER SERVER WINEARCH [RUNNER...]: builds windows_tests.exe in BUILD and
# runs it under LOADER in a prefix of its own, in what RUNNER starts (nothing, or
# in_wine32_tree), adding its cases to the counts.
wine_suite() {
  local bits=$1 build=$2 loader=$3 server=$4 arch=$5 wine_log wine_status started
  shift 5
  if ! cmake --build "$build" -j2 --target windows_tests >"$build/tests-build.log" 2>&1; then
    cat "$build/tests-build.log"
    count "$bits" 0 1
    return
  fi
  started=$SECONDS
  wine_log=$build/wine.log
  # No .NET or HTML engine: the prefix is made without asking. A new prefix is made first, and
  # its setting up waited for: made by the suite's own start, it would go on beside the first
  # cases and take the processor from them (under qemu-i386 for longer than a page's read
  # time-out). Wine's crash debugger is turned off in the prefix on every run (a prefix made
  # before it was is mended too): a crash then ends the suite at once, its case named by the
  # last "[ RUN      ]" line, where the debugger would wait until the time limit. The suites'
  # temporary folders go into a scratch folder made where the loader runs, and go with it.
  "$@" env WINEPREFIX="$build/wineprefix" WINEARCH="$arch" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 600 xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c '[ -f "$WINEPREFIX/.update-timestamp" ] || { "$1" wineboot -u; "$3" -w; } >/dev/null 2>&1
             "$1" regedit /S "Z:${4//\//\\}" || echo "the crash debugger could not be turned off in $WINEPREFIX"
             scratch=$(mktemp -d); "$1" "$2" --gtest_shuffle "Z:${scratch//\//\\}"; status=$?; "$3" -k; rm -rf "$scratch"; exit $status' \
    run "$loader" "$build/windows_tests.exe" "$server" "$ROOT/tests/windows/nocrashdebugger.reg" \
    >"$wine_log" 2>&1
  wine_status=$?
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
    echo "The $bits-bit Wine suite did not finish (exit $wine_status)$(last_case_started "$wine_log"):"
    tail -20 "$wine_log"
    count "$bits" 0 1
    return
  fi
  failed_here=$((ran - passed_here - skipped_here))
  grep -E '^\[  SKIPPED \] [^0-9].*\)$' "$wine_log" | sed 's/ ([0-9]* ms)$//'
  echo "Wine suite, $bits-bit: $passed_here passed, $failed_here failed, $skipped_here skipped" \
       "(run in $((SECONDS - started)) s)"
  count "$bits" "$passed_here" "$failed_here"
  [ "$wine_status" -eq 0 ] || [ "$failed_here" -ne 0 ] || count "$bits" 0 1
}

# Wine's wininet also reads http_proxy when the registry has the proxy off.
clear_proxy_variables

# The servers of the suite's https cases: mossgrab-tls-service, a Linux program of the plain
# build (no TLS server builds for Windows here), with certificates it makes in a scratch folder.
# Named to the suite in MOSSGRAB_TLS_SERVICE; without it those cases are skipped and say why.
tls_folder=$(mktemp -d)
tls_pid=""
stop_tls_service() {
  [ -n "$tls_pid" ] && kill "$tls_pid" 2>/dev/null && wait "$tls_pid" 2>/dev/null
  rm -rf "$tls_folder"
}
trap stop_tls_service EXIT
if configure_and_build plain "$ROOT/build" --target mossgrab-tls-service >"$tls_folder/build.log" 2>&1; then
  "$ROOT/build/tests/mossgrab-tls-service" "$tls_folder" >"$tls_folder/service.txt" 2>&1 &
  tls_pid=$!
  for _ in $(seq 100); do grep -q '^authority=' "$tls_folder/service.txt" && break; sleep 0.1; done
  if grep -q '^authority=' "$tls_folder/service.txt"; then
    MOSSGRAB_TLS_SERVICE=$(head -1 "$tls_folder/service.txt")
    export MOSSGRAB_TLS_SERVICE
  else
    echo "The https service did not start: the https cases are skipped"
    cat "$tls_folder/service.txt"
  fi
else
  echo "The https service could not be built: the https cases are skipped"
  tail -20 "$tls_folder/build.log"
fi

BUILD64=$ROOT/build-windows64
wine64_loader=/usr/lib/wine/wine64  # wine64 puts its loader outside PATH
if [ ! -x "$wine64_loader" ]; then
  echo "Wine's 64-bit loader is missing: install wine64 (./dev deps)"
  count 64 0 1
elif configure "$BUILD64" mingw-x86_64.cmake -DWINDOWS_COMPILE_CHECK=OFF; then
  wine_suite 64 "$BUILD64" "$wine64_loader" /usr/lib/wine/wineserver win64
else
  count 64 0 1
fi

# The 32-bit run: under the machine's own 32-bit loader, or under the tree's (tools/wine32tree.sh).
way=$(windows_32bit_way)
case "$way" in
  none*)
    echo "Wine suite, 32-bit: not run here: ${way#none: }" ;;
  native)
    wine32_loader=$(dpkg -L wine32:i386 2>/dev/null | grep -m1 '/lib/wine/wine$')
    if [ -z "$wine32_loader" ] || [ ! -x "$wine32_loader" ]; then
      echo "Wine's 32-bit loader is missing: install wine32 (./dev deps)"
      count 32 0 1
    elif ! version=$(WINEPREFIX=$BUILD32/wineprefix "$wine32_loader" --version 2>&1); then
      echo "Wine suite, 32-bit: not run here: Wine's 32-bit loader does not start: $version"
    else
      wine_suite 32 "$BUILD32" "$wine32_loader" "$(dirname "$wine32_loader")/wineserver" win32
    fi ;;
  tree)
    if ! wine32_tree_ready; then
      echo "Wine suite, 32-bit: the tree for Wine's 32-bit loader is missing or half-made at" \
           "$(wine32_tree_path): ./dev windows makes it"
      count 32 0 1
    else
      echo "Wine suite, 32-bit: Wine's 32-bit loader of $(wine32_tree_path), under $(wine32_tree_qemu_version)"
      # The tree runs in a network of its own, where the https service is not.
      unset MOSSGRAB_TLS_SERVICE
      wine_suite 32 "$BUILD32" "$ROOT/tools/wine32tree-wine" "$ROOT/tools/wine32tree-wineserver" \
        win32 in_wine32_tree
    fi ;;
esac

# Step 3: the native program (win32/), built for 32- and 64-bit Windows, and its desktop tests
# under Wine's loaders (native.sh), which says its 64-bit and 32-bit counts apart.
native_log=$(mktemp)
"$ROOT/tests/windows/native.sh" >"$native_log" 2>&1
native_status=$?
native_summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$native_log" | tail -1)
grep -vE '^[0-9]+ passed, [0-9]+ failed$' "$native_log"
if [ -z "$native_summary" ]; then
  echo "The native program's checks did not finish (exit $native_status)"
  count 64 0 1
else
  echo "Native program: $native_summary"
  for bits in 64 32; do
    if [[ "$(grep -E "^Native program, $bits-bit: " "$native_log" | tail -1)" =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
      count "$bits" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    fi
  done
  [ "$native_status" -eq 0 ] || [ "$(echo "$native_summary" | cut -d' ' -f3)" -gt 0 ] || count 64 0 1
fi
rm -f "$native_log"
finish
