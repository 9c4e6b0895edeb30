#!/usr/bin/env bash
# The native Windows program (win32/):
#   1. mossgrab.exe built with mingw-w64 for 32-bit Windows (the shipped program) and for 64-bit
#      Windows, each warning-free and linked statically, importing only Windows' own DLLs;
#   2. desktop tests of the 64-bit program under Wine's 64-bit loader, in a private X server
#      with openbox as window manager: wintool.exe (tests/windows/wintool.cpp, the same Wine)
#      reads the windows and presses the message boxes' buttons, xdotool gives the mouse and the
#      keys, and the offline sample service, set as the proxy in Wine's registry, sees what the
#      browser control asks for.
# Each build and each desktop case counts as one check. Ends with "N passed, M failed" and exits
# non-zero on any failure. The builds live in build-win32/ (32-bit) and build-win32-64/ (64-bit,
# with Wine's prefix and wintool.exe). MOSSGRAB_WINDOWS_SCREENSHOT=FILE.png also
# saves the window as it starts (docs/windows-window.png is made so).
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

# The DLLs a program imports, from its import table.
imported_dlls() {
  "$1" -p "$2" | awk '/DLL Name:/ {print tolower($3)}' | sort -u
}
WINDOWS_OWN_DLLS=" advapi32.dll comctl32.dll gdi32.dll kernel32.dll msimg32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll oleacc.dll user32.dll winhttp.dll wininet.dll "

# build_program NAME BUILD TOOLCHAIN OBJDUMP: one check.
build_program() {
  local name=$1 build=$2 toolchain=$3 objdump=$4 log dll foreign=""
  log=$(mktemp)
  if [ ! -f "$build/build.ninja" ] && ! cmake -S "$ROOT/win32" -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/windows/$toolchain" >"$log" 2>&1; then
    cat "$log"; rm -f "$log"
    echo "FAILED native program, $name: not configured"
    failed=$((failed + 1)); return 1
  fi
  if ! cmake --build "$build" -j2 >"$log" 2>&1; then
    grep -E ': (error|warning): |^FAILED: ' "$log" | head -30
    rm -f "$log"
    echo "FAILED native program, $name: does not build warning-free"
    failed=$((failed + 1)); return 1
  fi
  rm -f "$log"
  for dll in $(imported_dlls "$objdump" "$build/mossgrab.exe"); do
    [[ "$WINDOWS_OWN_DLLS" == *" $dll "* ]] || foreign+=" $dll"
  done
  if [ -n "$foreign" ]; then
    echo "FAILED native program, $name: imports DLLs that are not Windows' own:$foreign"
    failed=$((failed + 1)); return 1
  fi
  echo "ok native program, $name: $(stat -c %s "$build/mossgrab.exe") bytes, imports only Windows' own DLLs"
  passed=$((passed + 1))
}

build_program "32-bit" "$ROOT/build-win32" mingw-i686.cmake i686-w64-mingw32-objdump
build_program "64-bit" "$ROOT/build-win32-64" mingw-x86_64.cmake x86_64-w64-mingw32-objdump || finish

# The helper, one file for the same Wine, and the sample service.
WINTOOL=$ROOT/build-win32-64/wintool.exe
if [ ! "$WINTOOL" -nt "$ROOT/tests/windows/wintool.cpp" ] &&
   ! x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
       -o "$WINTOOL" "$ROOT/tests/windows/wintool.cpp" -luser32 -ladvapi32 -loleacc -lole32 -loleaut32 -luuid; then
  echo "FAILED desktop tests: wintool.exe does not build"
  failed=$((failed + 1)); finish
fi
# The checks of the program's parts that only the program can see (nativeparts.cpp), with the
# program's own sources of those parts.
NATIVEPARTS=$ROOT/build-win32-64/nativeparts.exe
parts_sources=("$ROOT/tests/windows/nativeparts.cpp" "$ROOT"/win32/{browserhost,controls,accessibility}.cpp)
if [ -n "$(find "${parts_sources[@]}" "$ROOT"/win32/*.h -newer "$NATIVEPARTS" 2>/dev/null)" ] ||
   [ ! -f "$NATIVEPARTS" ]; then
  if ! x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
      -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I"$ROOT/win32" -o "$NATIVEPARTS" "${parts_sources[@]}" \
      -luser32 -lgdi32 -lcomctl32 -lole32 -loleaut32 -loleacc -luuid; then
    echo "FAILED desktop tests: nativeparts.exe does not build"
    failed=$((failed + 1)); finish
  fi
fi
if ! configure_and_build plain "$ROOT/build" --target mossgrab-sample-service >/dev/null; then
  echo "FAILED desktop tests: the sample service does not build"
  failed=$((failed + 1)); finish
fi

if [ ! -x /usr/lib/wine/wine64 ] || ! command -v openbox >/dev/null; then
  echo "FAILED desktop tests: Wine's 64-bit loader or openbox is missing (./dev deps)"
  failed=$((failed + 1)); finish
fi

# The desktop tests run inside one private X server; their outcome comes back through a file.
results=$(mktemp)
WINEPREFIX=$ROOT/build-win32-64/wineprefix timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$ROOT/tests/windows/native_desktop.sh" "$results" >"$ROOT/build-win32-64/desktop.log" 2>&1
desktop_status=$?
cat "$results"
cases_passed=$(grep -c '^ok ' "$results")
cases_failed=$(grep -c '^FAILED ' "$results")
passed=$((passed + cases_passed))
failed=$((failed + cases_failed))
if [ "$desktop_status" -ne 0 ] && [ "$cases_failed" -eq 0 ]; then
  echo "FAILED desktop tests: did not finish (exit $desktop_status); build-win32-64/desktop.log:"
  tail -20 "$ROOT/build-win32-64/desktop.log"
  failed=$((failed + 1))
fi
rm -f "$results"
finish
