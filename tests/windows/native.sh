#!/usr/bin/env bash
# The native Windows program (win32/):
#   1. mossgrab.exe built with mingw-w64 for 32-bit Windows, the Release build that the zip
#      ships (build-win32-release/, as ./dev package makes it, the zip checked to hold this very
#      program), and for 64-bit Windows, each warning-free and linked statically, importing only
#      Windows' own DLLs;
#   2. the desktop cases (native_desktop.sh), once on the 64-bit program under Wine's 64-bit
#      loader and once on the 32-bit program of the zip under Wine's 32-bit loader (the
#      machine's own where its kernel starts 32-bit programs, else the one of the tree under
#      qemu-i386, tools/wine32tree.sh; where neither can, one line says so). Each in a private
#      X server with openbox as window manager: wintool.exe (tests/windows/wintool.cpp, built for
#      the same Wine) reads the windows and presses the message boxes' buttons, xdotool gives the
#      mouse and the keys, and the offline sample service, set as the proxy in Wine's registry,
#      sees what the browser control asks for.
# Each build and each desktop case counts as one check. Ends with the 64-bit and the 32-bit
# counts ("Native program, 64-bit: N passed, M failed"), then "N passed, M failed" for all, and
# exits non-zero on any failure. The 64-bit program, its helpers and Wine prefix live in
# build-win32-64/; the 32-bit run's helpers and prefix in build-win32-desktop/.
# MOSSGRAB_WINDOWS_SCREENSHOT=FILE.png also saves the 64-bit window as it starts
# (docs/windows-window.png is made so).
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
source "$ROOT/tools/common.sh"
passed=0
failed=0
declare -A passed_in=([32]=0 [64]=0) failed_in=([32]=0 [64]=0)
count() { # BITS PASSED FAILED
  passed_in[$1]=$((passed_in[$1] + $2)) failed_in[$1]=$((failed_in[$1] + $3))
  passed=$((passed + $2)) failed=$((failed + $3))
}

finish() {
  echo "Native program, 64-bit: ${passed_in[64]} passed, ${failed_in[64]} failed"
  echo "Native program, 32-bit: ${passed_in[32]} passed, ${failed_in[32]} failed"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# The DLLs a program imports, from its import table.
imported_dlls() {
  "$1" -p "$2" | awk '/DLL Name:/ {print tolower($3)}' | sort -u
}
WINDOWS_OWN_DLLS=" advapi32.dll comctl32.dll gdi32.dll kernel32.dll msimg32.dll msvcrt.dll ole32.dll oleaut32.dll shell32.dll oleacc.dll user32.dll winhttp.dll wininet.dll "

# build_program BITS BUILD TOOLCHAIN OBJDUMP [TARGET...]: one check.
build_program() {
  local bits=$1 build=$2 toolchain=$3 objdump=$4 log dll foreign="" targets=()
  shift 4
  [ $# -eq 0 ] || targets=(--target all "$@")
  log=$(mktemp)
  if [ ! -f "$build/build.ninja" ] && ! cmake -S "$ROOT/win32" -B "$build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/windows/$toolchain" >"$log" 2>&1; then
    cat "$log"; rm -f "$log"
    echo "FAILED native program, $bits-bit: not configured"
    count "$bits" 0 1; return 1
  fi
  if ! cmake --build "$build" -j2 "${targets[@]}" >"$log" 2>&1; then
    grep -E ': (error|warning): |^FAILED: ' "$log" | head -30
    rm -f "$log"
    echo "FAILED native program, $bits-bit: does not build warning-free"
    count "$bits" 0 1; return 1
  fi
  rm -f "$log"
  for dll in $(imported_dlls "$objdump" "$build/mossgrab.exe"); do
    [[ "$WINDOWS_OWN_DLLS" == *" $dll "* ]] || foreign+=" $dll"
  done
  if [ -n "$foreign" ]; then
    echo "FAILED native program, $bits-bit: imports DLLs that are not Windows' own:$foreign"
    count "$bits" 0 1; return 1
  fi
  echo "ok native program, $bits-bit: $(stat -c %s "$build/mossgrab.exe") bytes, imports only Windows' own DLLs"
  count "$bits" 1 0
}

# The 32-bit program is the one the zip ships: the zip's mossgrab.exe must be this very file.
RELEASE32=$ROOT/build-win32-release
if build_program 32 "$RELEASE32" mingw-i686.cmake i686-w64-mingw32-objdump mossgrab_zip; then
  zip=$(ls -t "$RELEASE32"/mossgrab-*-windows-x86.zip 2>/dev/null | head -1)
  if [ -n "$zip" ] && python3 -c 'import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z, open(sys.argv[2], "rb") as f:
    sys.exit(z.read("mossgrab.exe") != f.read())' "$zip" "$RELEASE32/mossgrab.exe"; then
    echo "ok native program, 32-bit: the zip holds this program ($(basename "$zip"))"
    count 32 1 0
  else
    echo "FAILED native program, 32-bit: ${zip:-no zip} does not hold build-win32-release/mossgrab.exe"
    count 32 0 1
  fi
fi
build_program 64 "$ROOT/build-win32-64" mingw-x86_64.cmake x86_64-w64-mingw32-objdump || finish

# build_helpers BITS DIR COMPILER: the helper wintool.exe, one file for the same Wine, and the
# checks of the program's parts that only the program can see (nativeparts.cpp), with the
# program's own sources of those parts, built into DIR for the Wine of BITS.
build_helpers() {
  local bits=$1 dir=$2 cxx=$3 parts_sources
  mkdir -p "$dir"
  if [ ! "$dir/wintool.exe" -nt "$ROOT/tests/windows/wintool.cpp" ] &&
     ! "$cxx" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
         -o "$dir/wintool.exe" "$ROOT/tests/windows/wintool.cpp" -luser32 -ladvapi32 -loleacc -lole32 -loleaut32 -luuid; then
    echo "FAILED desktop tests, $bits-bit: wintool.exe does not build"
    count "$bits" 0 1; return 1
  fi
  parts_sources=("$ROOT"/tests/windows/nativeparts{,_input,_report}.cpp "$ROOT"/win32/{browserhost,browserhostsite,controls,accessibility}.cpp)
  if [ -n "$(find "${parts_sources[@]}" "$ROOT"/win32/*.h "$ROOT"/tests/windows/nativeparts.h -newer "$dir/nativeparts.exe" 2>/dev/null)" ] ||
     [ ! -f "$dir/nativeparts.exe" ]; then
    if ! "$cxx" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
        -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I"$ROOT/win32" -o "$dir/nativeparts.exe" "${parts_sources[@]}" \
        -luser32 -lgdi32 -lcomctl32 -lole32 -loleaut32 -loleacc -luuid; then
      echo "FAILED desktop tests, $bits-bit: nativeparts.exe does not build"
      count "$bits" 0 1; return 1
    fi
  fi
}

if ! configure_and_build plain "$ROOT/build" --target mossgrab-sample-service >/dev/null; then
  echo "FAILED desktop tests: the sample service does not build"
  count 64 0 1; finish
fi
if ! command -v openbox >/dev/null; then
  echo "FAILED desktop tests: openbox is missing (./dev deps)"
  count 64 0 1; finish
fi

# desktop_cases BITS DIR PROGRAM LOADER SERVER WINEARCH [RUNNER...]: the desktop cases on
# PROGRAM under LOADER, inside one private X server started in what RUNNER starts (nothing, or
# in_wine32_tree), with DIR's helpers and Wine prefix; their outcome comes back through a file
# in DIR.
desktop_cases() {
  local bits=$1 dir=$2 program=$3 loader=$4 server=$5 arch=$6 results status cases_passed cases_failed started
  shift 6
  results=$dir/desktop-results.txt
  : >"$results"
  started=$SECONDS
  "$@" env WINEPREFIX="$dir/wineprefix" MOSSGRAB_WINE="$loader" MOSSGRAB_WINESERVER="$server" \
    MOSSGRAB_WINEARCH="$arch" MOSSGRAB_DESKTOP_HELPERS="$dir" MOSSGRAB_PROGRAM="$program" \
    timeout 1800 xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "$ROOT/tests/windows/native_desktop.sh" "$results" >"$dir/desktop.log" 2>&1
  status=$?
  echo "Desktop cases, $bits-bit: ${program#"$ROOT"/} under ${loader#"$ROOT"/} ($((SECONDS - started)) s):"
  cat "$results"
  cases_passed=$(grep -c '^ok ' "$results")
  cases_failed=$(grep -c '^FAILED ' "$results")
  count "$bits" "$cases_passed" "$cases_failed"
  if [ "$status" -ne 0 ] && [ "$cases_failed" -eq 0 ]; then
    echo "FAILED desktop tests, $bits-bit: did not finish (exit $status); ${dir#"$ROOT"/}/desktop.log:"
    tail -20 "$dir/desktop.log"
    count "$bits" 0 1
  fi
}

# The 64-bit program.
if [ ! -x /usr/lib/wine/wine64 ]; then
  echo "FAILED desktop tests, 64-bit: Wine's 64-bit loader is missing (./dev deps)"
  count 64 0 1
elif build_helpers 64 "$ROOT/build-win32-64" x86_64-w64-mingw32-g++-posix; then
  rm -f "$ROOT/build-win32-64/window.png"
  MOSSGRAB_WINDOWS_SCREENSHOT=${MOSSGRAB_WINDOWS_SCREENSHOT:-$ROOT/build-win32-64/window.png} \
    desktop_cases 64 "$ROOT/build-win32-64" "$ROOT/build-win32-64/mossgrab.exe" \
    /usr/lib/wine/wine64 /usr/lib/wine/wineserver win64
fi
SHOT64=${MOSSGRAB_WINDOWS_SCREENSHOT:-$ROOT/build-win32-64/window.png}

# The 32-bit program of the zip, with its helpers and prefix in build-win32-desktop/; the
# screenshots asked for are the 64-bit run's, and its own window as it starts is compared with
# the 64-bit one's.
DESKTOP32=$ROOT/build-win32-desktop
unset MOSSGRAB_WINDOWS_SCREENSHOT MOSSGRAB_WINDOWS_SCREENSHOT_150
rm -f "$DESKTOP32/window.png"
# same_window: one check. Both windows as they start, pixel for pixel, but for the keyword
# box's blinking caret: where they differ at all, only inside that box (the designer's 315,47,
# 225 x 21 in the client area, which starts at 4,32 inside the frame).
same_window() {
  local shot32=$DESKTOP32/window.png differ box
  if [ ! -f "$SHOT64" ] || [ ! -f "$shot32" ]; then
    echo "FAILED window, 32-bit: no screenshot to compare (64-bit: ${SHOT64#"$ROOT"/}, 32-bit: ${shot32#"$ROOT"/})"
    count 32 0 1; return
  fi
  differ=$(compare -metric AE "$SHOT64" "$shot32" null: 2>&1)
  box=$(convert "$SHOT64" "$shot32" -compose difference -composite -format '%@' info: 2>/dev/null)
  if [ "$differ" = 0 ]; then
    echo "ok window, 32-bit: as it starts it looks as the 64-bit program's, pixel for pixel"
    count 32 1 0
  elif [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] &&
       [ "${BASH_REMATCH[3]}" -ge 319 ] && [ "${BASH_REMATCH[4]}" -ge 79 ] &&
       [ $((BASH_REMATCH[3] + BASH_REMATCH[1])) -le 544 ] && [ $((BASH_REMATCH[4] + BASH_REMATCH[2])) -le 100 ]; then
    echo "ok window, 32-bit: as it starts it looks as the 64-bit program's, pixel for pixel but for the keyword box's caret ($differ pixels in $box)"
    count 32 1 0
  else
    echo "FAILED window, 32-bit: $differ pixels differ from the 64-bit window, within $box; see ${shot32#"$ROOT"/}"
    count 32 0 1
  fi
}
way=$(windows_32bit_way)
if [ ! -f "$RELEASE32/mossgrab.exe" ]; then
  :  # its build failed, and said so
elif [[ "$way" == none* ]]; then
  echo "Desktop cases, 32-bit: not run here: ${way#none: }"
elif ! build_helpers 32 "$DESKTOP32" i686-w64-mingw32-g++-posix; then
  :
elif [ "$way" = native ]; then
  wine32_loader=$(dpkg -L wine32:i386 2>/dev/null | grep -m1 '/lib/wine/wine$')
  if [ -z "$wine32_loader" ]; then
    echo "FAILED desktop tests, 32-bit: Wine's 32-bit loader is missing (./dev deps)"
    count 32 0 1
  else
    MOSSGRAB_WINDOWS_SCREENSHOT=$DESKTOP32/window.png desktop_cases 32 "$DESKTOP32" \
      "$RELEASE32/mossgrab.exe" "$wine32_loader" "$(dirname "$wine32_loader")/wineserver" win32
    same_window
  fi
elif ! wine32_tree_ready; then
  echo "FAILED desktop tests, 32-bit: the tree for Wine's 32-bit loader is missing or half-made" \
       "at $(wine32_tree_path): ./dev windows makes it"
  count 32 0 1
else
  echo "Desktop cases, 32-bit: Wine's 32-bit loader of $(wine32_tree_path), under $(wine32_tree_qemu_version)"
  MOSSGRAB_WINDOWS_SCREENSHOT=$DESKTOP32/window.png desktop_cases 32 "$DESKTOP32" \
    "$RELEASE32/mossgrab.exe" "$ROOT/tools/wine32tree-wine" "$ROOT/tools/wine32tree-wineserver" \
    win32 in_wine32_tree
  same_window
fi
finish
