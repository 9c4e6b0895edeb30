# Shared set-up for the desktop tests: a private X server, the offline sample service as the
# system proxy, and the real program copied into a temporary folder (its "My Videos" and
# "youtube.0" land there, never in the build or the checkout).
#   source lib.sh PROGRAM SERVICE OUTPUT_DIR
# Screenshots go into the temporary folder and go with it; with MOSSGRAB_SCREENSHOTS=1 they are
# kept in OUTPUT_DIR (the build's test folder) to look at.
# Every way out of a case but its last line is a "FAIL:" line that says what it waited for and
# did not see: the waits end in fail, and a command that ends the script under set -e is named
# by the trap below.
set -eEuo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/common.sh"

PROGRAM=$1
SERVICE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/mossgrab-desktop.XXXXXX")
OUTPUT_DIR=$WORK
if [ -n "${MOSSGRAB_SCREENSHOTS:-}" ]; then OUTPUT_DIR=$3; fi
PIDS=()

cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  # In a command substitution only the line: the script around it reports the rest.
  [ "$BASHPID" = "$$" ] || exit 1
  [ -n "${DISPLAY:-}" ] && import -window root "$OUTPUT_DIR/desktop-failure.png" 2>/dev/null || true
  echo "--- program output" >&2; tail -n 30 "$WORK/program.log" >&2 || true
  echo "--- X server" >&2; tail -n 5 "$WORK/xvfb.log" >&2 || true
  exit 1
}

# A command that stops the script under set -e: in a command substitution it only ends that,
# and the script names the command whose value it was.
stopped() { # STATUS LINE FILE COMMAND
  [ "$BASHPID" = "$$" ] || exit "$1"
  fail "line $2 of $3 stopped the case: '$4' ended with status $1"
}
trap 'stopped $? "$LINENO" "${BASH_SOURCE[0]##*/}" "$BASH_COMMAND"' ERR

# wait_for SECONDS COMMAND...: runs the command until it succeeds or time is up.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Folders where downloads would fail, for the refusal checks: /usr/local/mossgrab, a system
# folder, and $READ_ONLY, which nobody may write to. After prepare_refusals, `confined COMMAND...`
# runs the command so that even a check gone wrong writes nothing outside this test: as root
# where /usr/local is an empty private tmpfs and $READ_ONLY a read-only one (permission bits do
# not stop root), otherwise with $READ_ONLY read-only by its permission bits. It returns 125
# where this machine allows no private mounts.
READ_ONLY=$WORK/read-only
prepare_refusals() {
  mkdir -p "$READ_ONLY"
  if [ "$(id -u)" -ne 0 ]; then
    chmod 555 "$READ_ONLY"
    confined() { "$@"; }
  elif unshare --mount true 2>/dev/null; then
    confined() {
      unshare --mount --propagation private bash -c \
        'mount -t tmpfs none /usr/local && mount -t tmpfs -o ro none "$0" && exec "$@"' "$READ_ONLY" "$@"
    }
  else
    confined() { return 125; }
  fi
}

# start_display: a private X server that this case's clients can talk to. Once in a long row of
# runs on a shared machine the program could not connect to the display Xvfb had just named
# ("could not connect to display :0"): the display is asked to answer a client before the case
# goes on, and where it does not, another server is started on the next number (the first is
# kept until the end, so that its number stays taken).
start_display() {
  local try
  for try in 1 2 3 4 5; do
    exec 3>"$WORK/display$try"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >>"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    PIDS+=($XVFB_PID)
    exec 3>&-
    wait_for 20 test -s "$WORK/display$try" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$WORK/display$try")"
    wait_for 5 xdpyinfo && return 0
    echo "display $DISPLAY answers no client of this case: starting another server" >&2
  done
  fail "no display of its own: five displays in a row refused this case's clients"
}

start_service() { # [extra service options]
  "$SERVICE" --log "$WORK/requests.log" "$@" >"$WORK/service.out" 2>&1 &
  PIDS+=($!)
  wait_for 20 grep -q '^port ' "$WORK/service.out" || fail "the sample service did not start"
  PORT=$(awk '/^port /{print $2}' "$WORK/service.out")
  clear_proxy_variables
  export http_proxy="http://127.0.0.1:$PORT"
}

# start_program [FOLDER]: without FOLDER, a copy of the built program in a temporary folder,
# started from $WORK. With FOLDER, the program already in that folder, started with FOLDER as
# its current folder, as its menu entry starts it.
start_program() {
  local program=$WORK/app/mossgrab from=$WORK
  if [ $# -gt 0 ]; then
    program=$1/mossgrab
    from=$1
  else
    mkdir -p "$WORK/app"
    cp "$PROGRAM" "$program"
  fi
  webengine_test_environment
  export QT_QPA_PLATFORM=xcb  # the suite runs widget tests offscreen; this one needs X
  shown_or_ended() { main_window_shown || ! kill -0 "$PROGRAM_PID" 2>/dev/null; }
  local attempt
  for attempt in 1 2; do
    (cd "$from" && exec "$program" >"$WORK/program.log" 2>&1) &
    PROGRAM_PID=$!
    PIDS+=($PROGRAM_PID)
    wait_for 60 shown_or_ended ||
      fail "the window did not appear: no single mapped window of process $PROGRAM_PID titled '$TITLE'"
    kill -0 "$PROGRAM_PID" 2>/dev/null && break
    # Once in some tens of runs beside other work the program could not reach the display that
    # had just answered xdpyinfo, and ended before doing anything of its own: that is the X
    # server's failure, not the program's. Say what was seen, and start once more on a new
    # display; any other early end, or a second one, fails the case.
    if [ "$attempt" = 1 ] && grep -q 'could not connect to display' "$WORK/program.log"; then
      echo "the program could not connect to display $DISPLAY (the display now:" \
        "$(xdpyinfo >/dev/null 2>&1 && echo answers || echo does not answer); its Xvfb:" \
        "$(kill -0 "$XVFB_PID" 2>/dev/null && echo running || echo gone)): starting it again on a new display" >&2
      start_display
      continue
    fi
    fail "the program ended before its window appeared"
  done
  # The window centres itself as it first shows.
  wait_for 20 window_centred ||
    fail "the window did not take its place in the screen's centre (last seen at ${X:-?},${Y:-?}, ${WIDTH:-?}x${HEIGHT:-?})"
  refresh_geometry
}

# x_search ARGUMENTS...: xdotool search, the ids it finds on stdout; status 1 when it finds none.
# A window that goes between xdotool's listing of the windows and its look at one of them (the
# browser's and the toolkit's short-lived windows do, as the program starts and as a box opens)
# ends xdotool with an X error (BadWindow): then the search is made again, and only when that
# goes on is it an error (status 2).
x_search() {
  local found try
  for try in 1 2 3 4 5 6 7 8 9 10; do
    if found=$(xdotool search "$@" 2>"$WORK/xdotool.err"); then
      echo "$found"
      return 0
    fi
    grep -q 'X Error' "$WORK/xdotool.err" || return 1
    sleep 0.1
  done
  cat "$WORK/xdotool.err" >&2
  return 2
}

# window_gone PATTERN: no window's title matches PATTERN (and xdotool could tell).
window_gone() {
  local status=0
  x_search --name "$1" >/dev/null || status=$?
  [ "$status" -eq 1 ]
}

# main_window_shown: the program's own main window, by its process and title, is mapped, and is
# the only such window; its id goes into $WINDOW. The toolkit makes the native window again as
# the browser joins it, so an id taken once may go: each look at the window finds it anew.
# (--all: xdotool otherwise takes a window that meets any one of the conditions.)
TITLE="Mossgrab - The Easiest YouTube Downloader from mossgrab.example"
main_window_shown() {
  local ids
  ids=$(x_search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$TITLE\$") || return 1
  [ "$(wc -l <<<"$ids")" -eq 1 ] || return 1
  xwininfo -id "$ids" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
  WINDOW=$ids
}

# main_window_geometry: $WINDOW, X, Y, WIDTH and HEIGHT of the main window as it is now.
main_window_geometry() {
  local geometry
  main_window_shown || return 1
  geometry=$(xdotool getwindowgeometry --shell "$WINDOW" 2>/dev/null) || return 1
  eval "$geometry"
}

# The window stands centred on the 1280 x 1024 screen, within a pixel of rounding.
window_centred() {
  main_window_geometry || return 1
  [ $((X * 2 + WIDTH - 1280)) -ge -2 ] && [ $((X * 2 + WIDTH - 1280)) -le 2 ] &&
    [ $((Y * 2 + HEIGHT - 1024)) -ge -2 ] && [ $((Y * 2 + HEIGHT - 1024)) -le 2 ]
}

# Where the window and its client area are now. The frame's caption and border metrics come
# from the skin.
refresh_geometry() {
  BORDER=4
  CAPTION=28
  wait_for 20 main_window_geometry ||
    fail "the main window went away: no single mapped window of process $PROGRAM_PID titled '$TITLE'"
  CLIENT_X=$((X + BORDER))
  CLIENT_Y=$((Y + BORDER + CAPTION))
}

# requested PATTERN: the service saw a request whose target matches the extended regex.
requested() { grep -Eq "$1" "$WORK/requests.log"; }

# The browser's part of the window, below the 161-pixel panel, as raw pixels into FILE.
browser_pixels() {
  refresh_geometry
  import -window root -crop "$((WIDTH - 2 * BORDER))x$((HEIGHT - CAPTION - 2 * BORDER - 161))+$CLIENT_X+$((CLIENT_Y + 161))" \
    "ppm:$1" 2>/dev/null
}

# browser_painted [BEFORE]: the browser shows a page (more than one colour) whose painting has
# settled (the same in two looks a moment apart), and with BEFORE, another picture than BEFORE's.
# The last look stays in $WORK/browser.ppm.
browser_painted() {
  browser_pixels "$WORK/browser-first.ppm" || return 1
  sleep 0.3
  browser_pixels "$WORK/browser.ppm" || return 1
  cmp -s "$WORK/browser-first.ppm" "$WORK/browser.ppm" || return 1
  [ "$(identify -format %k "$WORK/browser.ppm")" -gt 1 ] || return 1
  [ $# -eq 0 ] || ! cmp -s "$WORK/browser.ppm" "$1"
}

# The browser has loaded and drawn the publisher's start page with its list of samples; its
# picture is kept in $WORK/start-page.ppm.
wait_for_start_page() {
  wait_for 60 requested 'blankyoutube\.html' || fail "no start page"
  wait_for 30 requested 'style\.css' || fail "the start page did not render"
  wait_for 30 browser_painted || fail "the start page was not drawn"
  cp "$WORK/browser.ppm" "$WORK/start-page.ppm"
}

# After a search: the browser shows a page other than the start page, fully drawn.
wait_for_results_drawn() {
  wait_for 30 browser_painted "$WORK/start-page.ppm" || fail "the results page was not drawn"
}

# Clicks into the keyword box and waits until its hint has gone: the box then holds nothing but
# its background and perhaps the cursor, where the hint's letters bring shades of grey.
click_keyword_box() {
  client_click 330 57
  wait_for 10 keyword_box_empty || fail "the keyword box kept its hint"
}
keyword_box_empty() {
  refresh_geometry
  import -window root -crop "215x13+$((CLIENT_X + 319))+$((CLIENT_Y + 51))" "ppm:$WORK/keywords.ppm" 2>/dev/null &&
    [ "$(identify -format %k "$WORK/keywords.ppm")" -le 2 ]
}

# search_for WORD: a search typed into the keyword box and sent with Enter, as a user does; the
# results page then stands drawn in the browser.
search_for() {
  click_keyword_box
  xdotool type --delay 30 "$1"
  xdotool key Return
  wait_for 30 requested "youtubese\.html\?q=$1\$" || fail "no search request for '$1'"
  wait_for 30 bash -c "[ \$(grep -c 'style\.css' '$WORK/requests.log') -ge 2 ]" ||
    fail "the results page did not render: no second request for style.css"
  wait_for_results_drawn
}

# At client coordinates (the area below the frame, as the layout gives them).
client_click() {
  refresh_geometry
  xdotool mousemove --sync $((CLIENT_X + $1)) $((CLIENT_Y + $2)) click 1
}

# Presses on the first video link of the page in the browser, moves it in steps onto the
# picture at the top left and lets go. The first link spans its row in the list. The pauses pace
# the gesture as a hand does (the browser tells a drag from a click by the pointer's motion over
# time); they wait for no state of the window.
drag_first_link_onto_picture() {
  refresh_geometry
  local from_x=$((CLIENT_X + 400)) from_y=$((CLIENT_Y + 161 + 105))
  local to_x=$((CLIENT_X + 7 + 150)) to_y=$((CLIENT_Y + 7 + 90))
  xdotool mousemove --sync "$from_x" "$from_y"
  sleep 0.3
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10 11 12; do
    xdotool mousemove --sync $((from_x + (to_x - from_x) * step / 12)) $((from_y + (to_y - from_y) * step / 12))
    sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
}

# expect_saved_sample FILE ID: FILE holds the sample clip ID exactly as the service sent it, an
# FLV video (signature, version 1, the video flag), and no ".down" file is left beside it.
expect_saved_sample() {
  local video=$1 sample
  sample="$(dirname "${BASH_SOURCE[0]}")/../../resources/samples/$2.flv"
  [ -f "$video" ] || fail "no video at $video"
  local size expected
  size=$(stat -c %s "$video")
  expected=$(stat -c %s "$sample")
  [ "$size" = "$expected" ] || fail "video has $size bytes, not $expected"
  [ "$(head -c 4 "$video" | od -An -tx1 | tr -d ' ')" = "464c5601" ] || fail "no FLV signature"
  [ $(( $(od -An -tu1 -j4 -N1 "$video") & 1 )) -eq 1 ] || fail "the FLV header announces no video"
  cmp -s "$video" "$sample" || fail "the video's bytes differ from the sample's"
  if ls "$(dirname "$video")" | grep -q '\.down$'; then fail "a .down file was left"; fi
}

# Answers No to the success question: the dialog goes, the window is idle again.
answer_success_question_no() {
  local dialog
  dialog=$(x_search --onlyvisible --name '^Congratulation$' | head -n1) ||
    fail "no success question to answer: no mapped window titled 'Congratulation'"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key Escape
  wait_for 20 window_gone '^Congratulation$' || fail "the question did not close: a window titled 'Congratulation' is still there"
}
