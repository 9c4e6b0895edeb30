#!/usr/bin/env bash
# A soak of the native program under Wine: one window, 30 downloads in a row, each started by
# pasting a watch page's link onto the picture (as a user does with Ctrl+V) and ended by
# answering "Congratulation" with No. What the process holds is read before the first download
# and after the 1st, 5th and last: its handles and working set as Windows reports them (wintool
# usage), and the Wine process's resident memory as Linux sees it. Not part of ./dev test: it
# reports figures rather than passing or failing (it fails only when a download does not end
# with "Congratulation"), and takes about a minute and a half once everything is built.
#   tests/windows/soak.sh [DOWNLOADS]      (default 30)
# Builds what it needs as native.sh does; everything it writes stays in a temporary folder.
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
DOWNLOADS=${1:-30}

if [ "${SOAK_INSIDE:-}" != 1 ]; then
  source "$ROOT/tools/common.sh"
  BUILD=$ROOT/build-win32-64
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT/win32" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/tests/windows/mingw-x86_64.cmake" >/dev/null || exit 1
  fi
  cmake --build "$BUILD" -j2 >/dev/null || { echo "the native program does not build"; exit 1; }
  x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static \
    -o "$BUILD/wintool.exe" "$ROOT/tests/windows/wintool.cpp" -luser32 -ladvapi32 -loleacc \
    -lole32 -loleaut32 -luuid || exit 1
  configure_and_build plain "$ROOT/build" --target mossgrab-sample-service >/dev/null || exit 1
  clear_proxy_variables
  SOAK_INSIDE=1 WINEPREFIX=$BUILD/wineprefix timeout 1800 xvfb-run -a \
    -s "-screen 0 1280x1024x24" bash "$0" "$DOWNLOADS"
  exit
fi

source "$ROOT/tests/windows/desktop_common.sh"
window_shown() { list; awk -F'\t' '$1 == 0 && $3 == "TForm1" && $9 == 1 {f = 1} END {exit !f}' "$scratch/list.txt"; }
box_shown() { list; awk -F'\t' -v c="$1" '$1 == 0 && $3 == "#32770" && $4 == c && $9 == 1 {f = 1} END {exit !f}' "$scratch/list.txt"; }
box_gone() { ! box_shown "$1"; }
picture_centre() {
  list
  awk -F'\t' '$1 == 0 {inside = ($3 == "TForm1")} inside && $3 == "MossgrabPicture" {print $11 + int($7 / 2), $12 + int($8 / 2); exit}' "$scratch/list.txt"
}

start_desktop
(cd "$scratch/app" && exec "$WINE" "$scratch/app/mossgrab.exe" >>"$scratch/app.log" 2>&1) &
wait_for 60 window_shown || { echo "the main window did not appear"; exit 1; }
sleep 2
# The Wine process that runs the program, for Linux's view of its memory.
unix_pid=$(pgrep -f -n "$scratch/app/mossgrab.exe")
read -r x y <<<"$(picture_centre)"

echo "soak: $DOWNLOADS downloads pasted into one window; $("$WINE" --version); $(date -u '+%Y-%m-%d %H:%M UTC')"
report() { # N
  wt usage TForm1
  local rss
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$unix_pid/status" 2>/dev/null)
  echo "after $1: $(cat "$scratch/wt.txt") linux_rss_kib ${rss:-?}"
}
report 0
ids=(mossRain001 morningFog2 lichenClose streamStone)
started=$(date +%s)
for ((n = 1; n <= DOWNLOADS; n++)); do
  id=${ids[$(((n - 1) % ${#ids[@]}))]}
  wt clipboard "http://127.0.0.1:$port/watch?v=$id"
  xdotool mousemove "$x" "$y" click 1
  sleep 0.3
  xdotool key ctrl+v
  if ! wait_for 60 box_shown Congratulation; then
    echo "download $n ($id) did not end with Congratulation:"
    awk -F'\t' '$1 == 0 && $9 == 1 {print "  " $3 " " $4}' "$scratch/list.txt"
    exit 1
  fi
  wt press Congratulation No
  wait_for 20 box_gone Congratulation || { echo "the Congratulation box stayed"; exit 1; }
  case $n in 1 | 5 | "$DOWNLOADS") sleep 1; report "$n" ;; esac
done
echo "$DOWNLOADS downloads in $(($(date +%s) - started)) s; videos: $(ls "$scratch/app/My Videos" | tr '\n' ' ')"
