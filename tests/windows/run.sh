#!/usr/bin/env bash
# The Windows check, in two steps:
#   1. every unit of the core (retrieval/, dragdrop/, platform/) compiled for 32-bit
#      Windows with mingw-w64 against this machine's Qt 6 and libcurl headers, warnings as errors;
#   2. the Windows pieces that need no Qt (system proxy query, OLE drop target, the video's way
#      onto disk), built with their tests and run under Wine in a private X server (the clipboard
#      and OLE need one).
# Each unit compiled and each suite case counts as one check. Ends with "N passed, M failed" and
# exits non-zero on any failure. The build and Wine's prefix live in build-windows/.
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
source "$ROOT/tools/common.sh"
BUILD=$ROOT/build-windows
passed=0
failed=0

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

if [ ! -f "$BUILD/build.ninja" ]; then
  configure_log=$(mktemp)
  if ! cmake -S "$ROOT/tests/windows" -B "$BUILD" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/windows/mingw-i686.cmake" >"$configure_log" 2>&1; then
    cat "$configure_log"
    rm -f "$configure_log"
    failed=1
    finish
  fi
  rm -f "$configure_log"
fi

# Step 1. Warnings are errors, so a unit with either fails and is compiled again next time.
log=$BUILD/compile.log
cmake --build "$BUILD" -j2 --target windows_units -- -k 0 >"$log" 2>&1
build_status=$?
units=$(grep -c '^build CMakeFiles/windows_units\.dir/.*\.obj: ' "$BUILD/build.ninja")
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
if ! cmake --build "$BUILD" -j2 --target windows_tests >"$BUILD/tests-build.log" 2>&1; then
  cat "$BUILD/tests-build.log"
  failed=$((failed + 1))
  finish
fi
# Debian's wine32 puts its loader outside PATH.
wine_loader=$(dpkg -L wine32:i386 2>/dev/null | grep -m1 '/lib/wine/wine$')
wine_server=$(dirname "$wine_loader")/wineserver
if [ ! -x "$wine_loader" ] || [ ! -x "$wine_server" ]; then
  echo "Wine's 32-bit loader is missing: install wine32 (./dev deps)"
  failed=$((failed + 1))
  finish
fi
export WINEPREFIX=$BUILD/wineprefix WINEARCH=win32 WINEDEBUG=-all
# No .NET or HTML engine: the prefix is made in seconds and without asking.
export WINEDLLOVERRIDES="mscoree,mshtml="
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Wine's wininet also reads http_proxy when the registry has the proxy off.
clear_proxy_variables
wine_log=$BUILD/wine.log
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" \
  bash -c '"$1" "$2" "$3"; status=$?; "$4" -k; exit $status' run \
  "$wine_loader" "$BUILD/windows_tests.exe" "Z:${scratch//\//\\}" "$wine_server" \
  >"$wine_log" 2>&1
wine_status=$?
sed -i 's/\r$//' "$wine_log"  # the Windows C library ends its lines with CR LF
grep -E '^(ok|FAILED|       )' "$wine_log"
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$wine_log" | tail -1)
if [ -z "$summary" ]; then
  echo "The Wine suite did not finish (exit $wine_status):"
  tail -20 "$wine_log"
  failed=$((failed + 1))
  finish
fi
echo "Wine suite: $summary"
passed=$((passed + $(echo "$summary" | cut -d' ' -f1)))
failed=$((failed + $(echo "$summary" | cut -d' ' -f3)))
[ "$wine_status" -eq 0 ] || [ "$(echo "$summary" | cut -d' ' -f3)" -gt 0 ] || failed=$((failed + 1))
finish
