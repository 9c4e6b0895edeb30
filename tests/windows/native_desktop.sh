#!/usr/bin/env bash
# The native program's desktop cases, run by native.sh inside a private X server with
# WINEPREFIX set: native_desktop.sh RESULTS. Each case writes "ok NAME" or "FAILED NAME: why"
# into RESULTS. Everything else the program and Wine write stays in a temporary folder.
set -uo pipefail
results=$1
cd "$(dirname "$0")/../.."
ROOT=$PWD
source "$ROOT/tests/windows/desktop_common.sh"
TITLE="Mossgrab - The Easiest YouTube Downloader from mossgrab.example"
: >"$results"

# The main window's line, and the lines of its children (up to the next top-level window).
main_line() { awk -F'\t' '$1 == 0 && $3 == "TForm1"' "$scratch/list.txt"; }
main_tree() { awk -F'\t' '$1 == 0 {inside = ($3 == "TForm1")} inside' "$scratch/list.txt"; }
# col LINE N: the Nth tab-separated field.
col() { echo "$1" | cut -f"$2"; }
# The visible top-level dialog with this caption, with its children.
dialog_tree() {
  CAPTION=$1 awk -F'\t' '$1 == 0 {inside = ($3 == "#32770" && $4 == ENVIRON["CAPTION"] && $9 == 1)} inside' \
    "$scratch/list.txt"
}

window_shown() { list; [ "$(col "$(main_line)" 9)" = 1 ]; }
dialog_shown() { list; [ -n "$(dialog_tree "$1")" ]; }
dialog_gone() { list; [ -z "$(dialog_tree "$1")" ]; }
menu_shown() { list; awk -F'\t' '$1 == 0 && $3 == "#32768" && $9 == 1 {found = 1} END {exit !found}' "$scratch/list.txt"; }
menu_gone() { ! menu_shown; }
# The service as the browser's proxy: Wine's client names the port in the address it asks for.
service_saw() { # PATH
  grep -qxF -e "GET http://www.mossgrab.example$1" -e "GET http://www.mossgrab.example:80$1" \
    "$scratch/service.log" 2>/dev/null
}
focused_is() { wt focus; [ "$(cut -f1 "$scratch/wt.txt")" = "$1" ]; }
focus_left() { ! focused_is "$1"; }

# A case: its checks append to $problems; the case passes when there are none.
problems=""
problem() { problems+="${problems:+; }$*"; }
finish_case() {
  if [ -z "$problems" ]; then echo "ok $1" >>"$results"; else echo "FAILED $1: $problems" >>"$results"; fi
  problems=""
}

# The centre of a main-window child on the screen, "x y".
centre_of() { # CLASS TEXT
  main_tree | C=$1 T=$2 awk -F'\t' '$3 == ENVIRON["C"] && $4 == ENVIRON["T"] {print $11 + int($7 / 2), $12 + int($8 / 2); exit}'
}
click_at() { xdotool mousemove "$1" "$2" click 1; sleep 0.5; }

# ---- Set-up: the window manager, the offline service as the registry's proxy, the program ----
start_desktop
# ---- The parts only the program can see: the gauge's font, the keyword box's keys, the browser's host
# nativeparts.exe writes its own "ok"/"FAILED" lines.
timeout 120 "$WINE" "$HELPERS/nativeparts.exe" "$(winpath "$scratch/parts.txt")" >>"$scratch/wine.log" 2>&1
sed 's/\r$//' "$scratch/parts.txt" >>"$results" 2>/dev/null ||
  echo "FAILED parts: nativeparts.exe wrote nothing" >>"$results"

# start_program: the program from its folder; its window shown.
start_program() {
  (cd "$scratch/app" && exec "$WINE" "$scratch/app/mossgrab.exe" >>"$scratch/app.log" 2>&1) &
  app_pid=$!
  if ! wait_for 60 window_shown; then
    echo "FAILED start: the main window did not appear" >>"$results"
    exit 1
  fi
  sleep 1
}
start_program

# ---- The window: title, size, centred place, and every control's place, size and text ----------
list
line=$(main_line)
[ "$(col "$line" 4)" = "$TITLE" ] || problem "title is '$(col "$line" 4)'"
# 826 x 592 inside a frame of 4-pixel borders and a 28-pixel caption, centred on 1280 x 1024.
[ "$(col "$line" 5-8)" = "$(printf '223\t198\t834\t628')" ] || problem "window at $(col "$line" 5-8)"
# depth, class, text, left, top, width, height, visible
expected=$(cat <<'ROWS'
1|MossgrabClientArea||4|32|826|592|1
2|MossgrabBrowserHost||0|161|826|431|1
2|MossgrabPanel||0|0|826|161|1
3|Static||341|93|3|13|1
3|Button|Mossgrab|549|41|141|31|1
3|Static|Type keywords above and click "Mossgrab" button.\n\nDrag YouTube link to the left image.(For example:www.youtube.com/watch?v=s4mpleV1deo|319|78|439|39|1
3|Static|Click here to enjoy more video mossgrab.|320|128|*|13|1
3|MossgrabPanel||320|16|369|25|0
4|MossgrabGauge|50%|81|0|216|25|0
4|Static|Downloading... |0|0|74|25|0
4|Button|Stop|296|0|73|25|0
3|Edit|Type Keywords Here|315|47|225|21|1
3|MossgrabPanel||7|7|308|153|1
4|MossgrabPicture|Drag the YouTube URL here.|4|0|308|153|1
ROWS
)
tree=$(main_tree)
while IFS='|' read -r depth class text left top width height visible; do
  # The text through the environment: awk would read the \n of -v values as line breaks.
  match=$(echo "$tree" | T=$text awk -F'\t' -v d="$depth" -v c="$class" -v l="$left" -v tp="$top" \
      -v w="$width" -v h="$height" -v v="$visible" \
      '$1 == d && $3 == c && $4 == ENVIRON["T"] && $5 == l && $6 == tp && (w == "*" ? $7 >= 172 : $7 == w) && $8 == h && $9 == v')
  [ -n "$match" ] || problem "no $class '$text' at $left,$top ${width}x$height (visible $visible)"
done <<<"$expected"
finish_case "window: title, 826x592 client area centred on the desktop, each control's place, size and text"
# On request, the window as it starts, for the README.
if [ -n "${MOSSGRAB_WINDOWS_SCREENSHOT:-}" ]; then
  import -window root -crop "$(col "$line" 7)x$(col "$line" 8)+$(col "$line" 5)+$(col "$line" 6)" +repage \
    "$MOSSGRAB_WINDOWS_SCREENSHOT"
fi

# ---- Accessibility: the painted frame buttons and the picture, as a screen reader reads them ------
# wt accessible CLASS: "self" for the client area, then one line per child:
# kind, role, name, state, "left top width height" on the screen.
accessible_line() { # CLASS ROLE NAME
  wt accessible "$1"
  R=$2 N=$3 awk -F'\t' '$2 == ENVIRON["R"] && $3 == ENVIRON["N"]' "$scratch/wt.txt"
}
# frame_buttons: each of the frame's buttons as a reader is told of it, placed within the window:
# "name|left|top|width|height", left counted from the window's right edge (the window menu's
# from its left edge), top from the window's top.
frame_buttons() {
  local line
  line=$(main_line)
  wt accessible TForm1
  awk -F'\t' -v l="$(col "$line" 5)" -v t="$(col "$line" 6)" -v w="$(col "$line" 7)" '
    $2 == "push button" {
      split($5, r, " ")
      print $3 "|" ($3 == "Window menu" ? r[1] - l : l + w - r[1]) "|" r[2] - t "|" r[3] "|" r[4]
    }' "$scratch/wt.txt"
}
line=$(main_line)
right=$(($(col "$line" 5) + $(col "$line" 7)))
# At 100 %, for the scale's case to compare with.
buttons_at_100=$(frame_buttons)
for name in "Window menu" Minimise Maximise "Roll up" Close; do
  found=$(accessible_line TForm1 "push button" "$name")
  [ -n "$found" ] || problem "no push button '$name' on the frame: $(cut -f2,3 "$scratch/wt.txt" | tr '\t\n' ': ')"
  # A normal window: every button can act.
  [ -z "$found" ] || [ -z "$(col "$found" 4)" ] || problem "'$name' is said to be $(col "$found" 4)"
done
# Close is the right-most button, inside the caption.
read -r cl ct cw ch <<<"$(accessible_line TForm1 "push button" Close | cut -f5)"
[ "$((cl + cw))" -le "$right" ] && [ "$((cl + cw))" -ge "$((right - 12))" ] && [ "$ch" -gt 0 ] ||
  problem "Close is said to be at $cl $ct ${cw}x$ch, the window ends at $right"
[ -n "$(accessible_line MossgrabPicture graphic "Drag the YouTube URL here.")" ] ||
  problem "the picture reads as: $(head -1 "$scratch/wt.txt" | cut -f2,3)"
# Pressed through the reader, "Roll up" rolls the window up and is then called "Roll down".
wt accpress TForm1 "Roll up"
rolled() { list; [ "$(col "$(main_line)" 8)" = 36 ]; }
wait_for 5 rolled || problem "pressing 'Roll up' through accessibility left the height at $(col "$(main_line)" 8)"
[ -n "$(accessible_line TForm1 "push button" "Roll down")" ] || problem "the rolled-up window has no 'Roll down'"
wt accpress TForm1 "Roll down"
unrolled() { list; [ "$(col "$(main_line)" 8)" = 628 ]; }
wait_for 5 unrolled || problem "pressing 'Roll down' left the height at $(col "$(main_line)" 8)"
finish_case "accessibility: the frame's five buttons are push buttons named by their actions, in place, and press; the picture is a graphic named by its hint"

# ---- The browser: the control made and placed, the start page asked for -------------------------
wb=$(echo "$tree" | awk -F'\t' '$1 == 2 && $3 == "MossgrabBrowserHost" {getline; print; exit}')
[ "$(col "$wb" 1)" = 3 ] && [ "$(col "$wb" 5-8)" = "$(printf '0\t0\t826\t431')" ] ||
  problem "no browser control window covering wb1 (first child: $wb)"
wait_for 20 service_saw /blankyoutube.html ||
  problem "the start page was not asked for through the proxy"
finish_case "browser: the system's web browser control in wb1, the start page asked for when the window shows"

# ---- Search: a click on the box clears the hint, Enter and the button search ---------------------
read -r x y <<<"$(centre_of Edit "Type Keywords Here")"
click_at "$x" "$y"
list
[ -n "$(main_tree | awk -F'\t' '$3 == "Edit" && $4 == ""')" ] || problem "the click left the hint in the box"
xdotool type --delay 50 "moss"
xdotool key Return
wait_for 20 service_saw "/youtubese.html?q=moss" ||
  problem "Enter did not search for 'moss'"
xdotool key ctrl+a
xdotool type --delay 50 "fog"
list
read -r x y <<<"$(centre_of Button Mossgrab)"
click_at "$x" "$y"
wait_for 20 service_saw "/youtubese.html?q=fog" ||
  problem "the search button did not search for 'fog'"
finish_case "search: the hint cleared by a click, Enter and the button show the search page"

# A box's text: the static control of the visible dialog with this caption.
box_text() { dialog_tree "$1" | awk -F'\t' '$3 == "Static" && $4 != "" {print $4; exit}'; }
# answer_box CAPTION BUTTON TEXT: the box appears with that text and is answered with BUTTON.
answer_box() {
  local caption=$1 button=$2 text=$3
  if ! wait_for 20 dialog_shown "$caption"; then
    problem "no '$caption' box with '$text'"
    return 1
  fi
  [ "$(box_text "$caption")" = "$text" ] ||
    problem "the '$caption' box says '$(box_text "$caption")', not '$text'"
  wt press "$caption" "$button"
  # Gone, or followed by another box under the same caption.
  box_answered() { list; [ "$(box_text "$caption")" != "$text" ]; }
  wait_for 10 box_answered || problem "$button did not close the '$caption' box"
}
no_box_for() { # SECONDS: no box of the program appears in that time
  local i
  for ((i = 0; i < $1 * 2; i++)); do
    list
    if [ -n "$(dialog_tree Mossgrab)$(dialog_tree Congratulation)" ]; then
      problem "a box appeared: $(dialog_tree Mossgrab | cut -f3,4 | tr '\n' ' ')"
      return 1
    fi
    sleep 0.5
  done
}
# The progress panel and its gauge, "visible text".
progress_panel() {
  main_tree | awk -F'\t' '$1 == 3 && $3 == "MossgrabPanel" && $5 == 320 {p = $9} $3 == "MossgrabGauge" {g = $4} END {print p, g}'
}
panel_shows_progress() { list; case "$(progress_panel)" in "1 "[1-9]*%) return 0 ;; esac; return 1; }
panel_hidden() { list; [ "$(progress_panel | cut -d' ' -f1)" = 0 ]; }
VIDEOS=$scratch/app/My\ Videos
WIN_VIDEOS="$(winpath "$scratch/app")\\My Videos"
SAMPLES=$ROOT/resources/samples
finished_text() { # NAME [EXTENSION, .flv when not given]
  echo "Download finished. The video is saved as $WIN_VIDEOS\\$1${2:-.flv}. Do you want to open the folder to view the video?"
}

# ---- The keyboard's road, and Ctrl+V on the picture with text that is no link -------------------
wt clipboard "moss in the rain"
read -r x y <<<"$(centre_of Edit fog)"
click_at "$x" "$y"
road=""
wt focus
for _ in 1 2 3 4; do
  was=$(cut -f1 "$scratch/wt.txt")
  xdotool key Tab
  wait_for 5 focus_left "$was" || true  # the road below says where it stayed
  road+="$(cut -f1 "$scratch/wt.txt") > "
done
# Stop is hidden while idle; the browser's own window may hold the focus inside wb1.
case "$road" in
  "Button > MossgrabPicture > "*" > Edit > ") ;;
  *) problem "Tab went: Edit > $road" ;;
esac
xdotool key shift+Tab shift+Tab
wait_for 5 focused_is MossgrabPicture || problem "Shift+Tab twice from the box did not reach the picture"
xdotool key ctrl+v
if wait_for 20 dialog_shown Mossgrab; then
  first=$(dialog_tree Mossgrab | head -1)
  centre=$(($(col "$first" 5) + $(col "$first" 7) / 2))
  [ "$centre" -ge 638 ] && [ "$centre" -le 642 ] || problem "the box is not centred (centre x $centre)"
fi
if answer_box Mossgrab OK "Please type URL correctly"; then
  answer_box Mossgrab OK "Download error, please check your internet connection and retry"
fi
finish_case "keyboard: Tab walks box, search, picture, browser; Ctrl+V on the picture with no link says 'Please type URL correctly', then the fetch fails"

# ---- A page without a player: the bad-page message ---------------------------------------------
wt clipboard "http://127.0.0.1:$port/"
read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
click_at "$x" "$y"
xdotool key ctrl+v
answer_box Mossgrab OK "The YouTube URL is not correct, Please Retype URL"
list
[ "$(main_tree | awk -F'\t' '$3 == "Button" && $4 == "Mossgrab" {print $10}')" = 1 ] ||
  problem "the search button stayed disabled"
finish_case "bad page: a page without the player's arguments says so, and the window is idle again"

# drag_from_chromium LINK: Chromium shows a page that is one link filling its window, and the
# mouse drags it onto the picture; Chromium goes once the drop is done. Chromium offers the link
# to X drag and drop, Wine's bridge offers it to OLE as CF_UNICODETEXT, and the drop target on
# pnl3 takes it.
chromium_runs=0
drag_from_chromium() {
  local page=$scratch/link$((++chromium_runs)).html browser_pid from_x from_y to_x to_y step
  cat >"$page" <<HTML
<!DOCTYPE html><html><body style="margin:0">
<a href="$1" style="display:block;height:100vh;font:32px sans-serif">A sample video</a>
</body></html>
HTML
  chromium --no-sandbox --disable-gpu --disable-background-networking --disable-component-update \
    --no-first-run --no-default-browser-check --user-data-dir="$scratch/chromium$chromium_runs" \
    --window-position=20,720 --window-size=420,260 --app="file://$page" \
    >>"$scratch/chromium.log" 2>&1 &
  browser_pid=$!
  browser_window() { xdotool search --onlyvisible --class chromium 2>/dev/null | tail -1; }
  if ! wait_for 60 browser_window; then
    problem "Chromium did not show its window"
    kill "$browser_pid" 2>/dev/null
    return 1
  fi
  sleep 3
  eval "$(xdotool getwindowgeometry --shell "$(browser_window)")"
  from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
  list
  read -r to_x to_y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
  xdotool mousemove "$from_x" "$from_y" mousedown 1
  for step in $(seq 1 20); do
    xdotool mousemove $((from_x + (to_x - from_x) * step / 20)) $((from_y + (to_y - from_y) * step / 20))
    sleep 0.1
  done
  sleep 0.5
  xdotool mousemove $((to_x + 2)) $((to_y + 2))
  sleep 0.5
  xdotool mouseup 1
  sleep 2
  kill "$browser_pid" 2>/dev/null
  wait "$browser_pid" 2>/dev/null
}

# ---- A link dragged out of Chromium onto the picture: the video in "My Videos" -------------------
# The page is one link filling the whole window; Chromium offers it to X drag and drop, Wine's
# bridge offers it to OLE as CF_UNICODETEXT, and the drop target on pnl3 takes it. The page
# comes from the service directly; the video through the proxy the registry names.
if drag_from_chromium "http://127.0.0.1:$port/watch?v=mossRain001"; then
  if answer_box Congratulation No "$(finished_text mossRain001)"; then
    cmp -s "$VIDEOS/mossRain001.flv" "$SAMPLES/mossRain001.flv" ||
      problem "My Videos/mossRain001.flv is not the sample: $(ls -l "$VIDEOS" 2>&1 | tr '\n' ' ')"
    [ ! -e "$VIDEOS/mossRain001.flv.down" ] || problem "the .down file was left behind"
    grep -qxF "GET http://www.youtube.com/videos/mossRain001.flv" "$scratch/service.log" ||
      grep -qxF "GET http://www.youtube.com:80/videos/mossRain001.flv" "$scratch/service.log" ||
      problem "the video was not fetched through the registry's proxy"
    list
    [ "$(progress_panel | cut -d' ' -f1)" = 0 ] || problem "the progress panel still shows"
  fi
fi
finish_case "drag: a link dragged out of Chromium onto the picture downloads the video into My Videos through the registry's proxy, and 'Congratulation' asks to open the folder"

# ---- A direct link pasted, a page with og:video dragged: in a file of their own ----------------
source "$ROOT/tests/windows/native_links.sh"

# ---- Stop, against a service that sends half of each video and then nothing --------------------
"$ROOT/build/tests/mossgrab-sample-service" --stall yes --log "$scratch/stall.log" >"$scratch/stall.out" 2>&1 &
stall_pid=$!
wait_for 10 grep -q '^port ' "$scratch/stall.out"
stall_port=$(awk '/^port /{print $2}' "$scratch/stall.out")
wt proxy "127.0.0.1:$stall_port"
wt clipboard "http://127.0.0.1:$stall_port/watch?v=morningFog2"
read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
click_at "$x" "$y"
xdotool key ctrl+v
if wait_for 20 panel_shows_progress; then
  read -r x y <<<"$(centre_of Button Stop)"
  click_at "$x" "$y"
  wait_for 5 panel_hidden || problem "Stop left the progress panel showing"
  # The keyboard does not stay with the hidden Stop button.
  wt focus
  [ "$(cut -f1 "$scratch/wt.txt")" = MossgrabPicture ] ||
    problem "after Stop the keyboard is with $(cut -f1,2 "$scratch/wt.txt"), not the picture"
  no_box_for 3
  [ -z "$(ls -A "$VIDEOS" | grep morningFog2)" ] ||
    problem "Stop left a file behind: $(ls "$VIDEOS" | tr '\n' ' ')"
else
  problem "the transfer through the second proxy showed no progress: $(progress_panel)"
fi
finish_case "stop: Stop ends a stalled transfer, hides the panel, says nothing and leaves no file"

# ---- Closing the window during a transfer: the transfer stopped, no partial download left --------
# Half of the video is in, and the service sends nothing more: Alt+F4 stops the transfer as Stop
# does, removes its ".down" and ends the program within a few seconds.
wt clipboard "http://127.0.0.1:$stall_port/watch?v=streamStone"
list
read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
click_at "$x" "$y"
xdotool key ctrl+v
program_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
if wait_for 20 panel_shows_progress; then
  [ -e "$VIDEOS/streamStone.flv.down" ] ||
    problem "no partial download while the video arrives: $(ls "$VIDEOS" | tr '\n' ' ')"
  xdotool key alt+F4
  if wait_for 5 program_gone; then
    status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || problem "the program ended with status $status"
  else
    list
    problem "the program still runs 5 s after Alt+F4 during a transfer (window: $(main_line | cut -f4,9))"
  fi
  [ -z "$(grep -F -e Congratulation -e 'Download error' "$scratch/list.txt")" ] ||
    problem "a box appeared while closing"
  [ -z "$(ls -A "$VIDEOS" | grep streamStone)" ] ||
    problem "the close left in My Videos: $(ls "$VIDEOS" | grep streamStone | tr '\n' ' ')"
else
  wt focus
  problem "the second transfer showed no progress: $(progress_panel); focus on $(cut -f1 "$scratch/wt.txt"); the service saw: $(tail -3 "$scratch/stall.log" | tr '\n' ' ')"
fi
finish_case "close during a transfer: Alt+F4 stops the transfer, leaves no .down, and the program ends within 5 s with no message"

# ---- The session's end during a transfer: no partial download left -------------------------------
# Windows ends a session with WM_QUERYENDSESSION and WM_ENDSESSION, then ends the process: no
# WM_CLOSE comes. The transfer is stopped and its ".down" gone by the time WM_ENDSESSION is
# answered, with no message.
start_program
wt clipboard "http://127.0.0.1:$stall_port/watch?v=streamStone"
list
read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
click_at "$x" "$y"
xdotool key ctrl+v
if wait_for 20 panel_shows_progress; then
  [ -e "$VIDEOS/streamStone.flv.down" ] ||
    problem "no partial download while the video arrives: $(ls "$VIDEOS" | tr '\n' ' ')"
  wt endsession TForm1 || problem "the window refused the session's end: $(cat "$scratch/wt.txt")"
  [ -z "$(ls -A "$VIDEOS" | grep streamStone)" ] ||
    problem "once WM_ENDSESSION was answered My Videos held: $(ls "$VIDEOS" | grep streamStone | tr '\n' ' ')"
  no_box_for 2
else
  problem "the transfer showed no progress: $(progress_panel)"
fi
# Windows would end the process now; here it is closed as another program would.
wt close TForm1
wait_for 15 program_gone || { problem "the program did not end after the session's end"; kill "$app_pid"; }
kill "$stall_pid" 2>/dev/null
finish_case "session end during a transfer: WM_QUERYENDSESSION then WM_ENDSESSION stop the transfer and leave no .down by the time they are answered, with no message"

# ---- The frame, in a new start of the program ----------------------------------------------------
wt proxy "127.0.0.1:$port"
start_program

# ---- Tab or a click into the browser activates it for the user: its own window takes the keys -----
# Before the frame's case: after it, a screen-sized window of Wine's explorer.exe was seen above
# the program here, and clicks no longer reached it.
# browser_focused: the keyboard is in the control's own windows (Wine shows no page in them).
browser_focused() {
  wt focus
  case "$(cut -f1 "$scratch/wt.txt")" in
    "Shell Embedding" | "Shell DocObject View" | "Internet Explorer_Server") ;;
    *) return 1 ;;
  esac
}
click_keyword_box() {
  list
  read -r x y <<<"$(centre_of Edit "$(main_tree | awk -F'\t' '$3 == "Edit" {print $4; exit}')")"
  click_at "$x" "$y"
}
click_keyword_box
xdotool key Tab Tab Tab
wait_for 5 browser_focused ||
  problem "three Tabs from the keyword box left the keyboard with $(cut -f1 "$scratch/wt.txt"), not the browser control"
xdotool key Tab
wait_for 5 focused_is Edit || problem "Tab in the browser did not go on to the keyword box"
finish_case "browser keys: Tab activates the browser control for the user, and the next Tab leaves it"

click_keyword_box
wait_for 5 focused_is Edit || problem "a click in the keyword box left the keyboard with $(cut -f1 "$scratch/wt.txt")"
read -r x y <<<"$(centre_of MossgrabBrowserHost "")"
click_at "$x" "$y"
wait_for 5 browser_focused ||
  problem "a click in the browser left the keyboard with $(cut -f1 "$scratch/wt.txt"), not the browser control"
click_keyword_box
wait_for 5 focused_is Edit || problem "a click in the keyword box did not take the keyboard back from the browser"
finish_case "browser click: a click in the browser activates the control for the user, from the keyword box and back"

# ---- The frame: moved and sized by the system, roll-up, maximise, the system menu ---------------
list
line=$(main_line)
left=$(col "$line" 5) top=$(col "$line" 6)
xdotool mousemove $((left + 300)) $((top + 16)) mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((left + 300 + step * 20)) $((top + 16 + step * 10)); sleep 0.1; done
xdotool mouseup 1
# at_place LEFT TOP / of_width WIDTH: the window's place or width as the window manager has
# made it by now.
at_place() { list; [ "$(col "$(main_line)" 5-6)" = "$(printf '%s\t%s' "$1" "$2")" ]; }
of_width() { list; [ "$(col "$(main_line)" 7)" = "$1" ]; }
wait_for 10 at_place $((left + 100)) $((top + 50)) || true
line=$(main_line)
[ "$(col "$line" 5-6)" = "$(printf '%s\t%s' $((left + 100)) $((top + 50)))" ] ||
  problem "dragging the caption by 100,50 moved the window from $left,$top to $(col "$line" 5-6)"
left=$(col "$line" 5) top=$(col "$line" 6)
xdotool mousemove $((left + 833)) $((top + 300)) mousedown 1
for step in 1 2 3; do xdotool mousemove $((left + 833 + step * 20)) $((top + 300)); sleep 0.1; done
xdotool mouseup 1
wait_for 10 of_width 894 || true
line=$(main_line)
[ "$(col "$line" 7)" = 894 ] || problem "dragging the right border by 60 made the width $(col "$line" 7)"
client=$(main_tree | awk -F'\t' '$3 == "MossgrabClientArea"')
[ "$(col "$client" 7)" = 886 ] || problem "the client area did not follow the width: $(col "$client" 7)"
width=$(col "$line" 7)

# The roll button: close stands at the right margin, roll-up 8 pixels left of it.
roll_x=$((left + width - 4 - 4 - 26 - 8 - 13)) button_y=$((top + 4 + 4 + 10))
click_at "$roll_x" "$button_y"
list
line=$(main_line)
[ "$(col "$line" 8)" = 36 ] || problem "roll-up left the height at $(col "$line" 8)"
click_at "$roll_x" "$button_y"
list
line=$(main_line)
[ "$(col "$line" 8)" = 628 ] || problem "roll-down gave the height $(col "$line" 8)"

max_x=$((roll_x - 28))
click_at "$max_x" "$button_y"
list
line=$(main_line)
[ "$(col "$line" 13)" = maximized ] || problem "the maximise button left the window $(col "$line" 13)"
# Maximised, the buttons stand where the larger frame puts them.
click_at $(($(col "$line" 5) + $(col "$line" 7) - 4 - 4 - 26 - 8 - 26 - 2 - 13)) $(($(col "$line" 6) + 18))
list
[ "$(col "$(main_line)" 13)" = normal ] || problem "the restore button left the window $(col "$(main_line)" 13)"

list
line=$(main_line)
[ "$(col "$line" 5-8)" = "$(printf '%s\t%s\t894\t628' "$left" "$top")" ] ||
  problem "restored to $(col "$line" 5-8), not where it was"
click_at $(($(col "$line" 5) + 4 + 4 + 13)) $(($(col "$line" 6) + 18))
wait_for 5 menu_shown || problem "the system-menu button opened no menu"
xdotool key Escape
wait_for 5 menu_gone || problem "Escape did not close the system menu"
xdotool key alt+space
wait_for 5 menu_shown || problem "Alt+Space opened no system menu"
xdotool key Escape
wait_for 5 menu_gone || problem "Escape did not close the system menu"
finish_case "frame: moved by its caption and sized by its border through the system, roll-up and down, maximise and restore, the system menu from Alt+Space and from its button"

# ---- The frame's state as a reader hears it, maximised to the work area, and under a box ----------
# frame_states: "name=state" of the frame's five buttons, state "" or "unavailable".
frame_states() {
  wt accessible TForm1
  awk -F'\t' '$2 == "push button" {printf "%s=%s;", $3, $4}' "$scratch/wt.txt"
}
state_is() { [ "$(col "$(main_line)" 13)" = "$1" ]; }
maximized() { list; state_is maximized; }
normal() { list; state_is normal; }
list
normal_place=$(col "$(main_line)" 5-8)
wt accpress TForm1 Maximise
if wait_for 5 maximized; then
  sleep 1
  wt monitor TForm1
  window=$(awk '$1 == "window" {print $2, $3, $4, $5}' "$scratch/wt.txt")
  work=$(awk '$1 == "work" {print $2, $3, $4, $5}' "$scratch/wt.txt")
  [ -n "$work" ] && [ "$window" = "$work" ] ||
    problem "maximised, the window is at $window, its monitor's work area is $work"
  # What the window tells the system, which a window manager under Wine may overrule.
  said=$(awk '$1 == "maximised" {print $2, $3, $4, $5}' "$scratch/wt.txt")
  [ "$said" = "$work" ] || problem "the window asks to be maximised to $said, not the work area $work"
  # Maximised, the window cannot be rolled up, and says so.
  [ "$(frame_states)" = "Window menu=;Minimise=;Restore=;Roll up=unavailable;Close=;" ] ||
    problem "maximised, the frame's buttons read $(frame_states)"
  wt accpress TForm1 Restore
  # Restored: back in its place (the state changes before the window manager moves it back).
  restored() { list; state_is normal && [ "$(col "$(main_line)" 5-8)" = "$normal_place" ]; }
  wait_for 10 restored || problem "'Restore' left the window $(col "$(main_line)" 13) at $(col "$(main_line)" 5-8)"
else
  problem "'Maximise' through accessibility left the window $(col "$(main_line)" 13)"
fi
finish_case "maximise: the window covers exactly its monitor's work area; the frame's buttons say which of them can act"

# While a box of the attempt is open the window is disabled, and its frame's buttons neither act
# nor claim they could: a close under the box would pull the window from the code that waits.
list
before=$(col "$(main_line)" 5-8)
wt clipboard "moss in the rain"
# The picture's "Paste link", as its menu or Ctrl+V sends it (PictureNotifyPaste): no pointer or
# keyboard focus for the window manager to move first.
wt notify MossgrabPicture 0x0100
if wait_for 20 dialog_shown Mossgrab; then
  [ "$(frame_states)" = "Window menu=unavailable;Minimise=unavailable;Maximise=unavailable;Roll up=unavailable;Close=unavailable;" ] ||
    problem "under the box the frame's buttons read $(frame_states)"
  # With a time-out: a program that broke under the box would hold the reader's call for ever.
  for name in "Roll up" Close; do
    timeout 20 "$WINE" "$WINTOOL" "$(winpath "$scratch/wt.txt")" accpress TForm1 "$name" >>"$scratch/wine.log" 2>&1
  done
  sleep 2
  list
  if ! kill -0 "$app_pid" 2>/dev/null || [ -z "$(main_line)" ]; then
    problem "a press of Close under the box ended the program"
    start_program
  else
    [ "$(col "$(main_line)" 5-8)" = "$before" ] ||
      problem "a press of 'Roll up' under the box moved the window from $before to $(col "$(main_line)" 5-8)"
    if answer_box Mossgrab OK "Please type URL correctly"; then
      answer_box Mossgrab OK "Download error, please check your internet connection and retry"
    fi
  fi
else
  wt focus
  problem "no box for a paste that is no link (the keyboard with $(cut -f1 "$scratch/wt.txt"))"
fi
finish_case "modal box: under a box of the attempt the frame's buttons read unavailable, and pressing Close or 'Roll up' through accessibility does nothing"

# ---- Alt+F4 closes the window and ends the program ---------------------------------------------
xdotool key alt+F4
program_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 15 program_gone || problem "Alt+F4 did not end the program"
finish_case "close: Alt+F4 closes the window and ends the program"

# ==== The program in a folder named outside ASCII, and a close that waits for the attempt # The program copied into a folder whose name has letters of the code page beyond ASCII. Wine
# reads file names in the Unix locale's charset, so it runs in a UTF-8 locale, where its code
# page is 1252; the window's texts come back from the helper in that code page.
foreign_folder=$scratch/Škoda
mkdir -p "$foreign_folder"
cp "$PROGRAM" "$foreign_folder/"
(cd "$foreign_folder" && LANG=C.UTF-8 exec "$WINE" "$foreign_folder/mossgrab.exe" >>"$scratch/app.log" 2>&1) &
app_pid=$!
if wait_for 60 window_shown; then
  sleep 1
  in_code_page() { iconv -f UTF-8 -t CP1252; }
  wt clipboard "http://127.0.0.1:$port/watch?v=mossRain001"
  read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
  click_at "$x" "$y"
  xdotool key ctrl+v
  saved_as="$(winpath "$foreign_folder")\\My Videos\\mossRain001.flv"
  if answer_box Congratulation No "$(echo "Download finished. The video is saved as $saved_as. Do you want to open the folder to view the video?" | in_code_page)"; then
    cmp -s "$foreign_folder/My Videos/mossRain001.flv" "$SAMPLES/mossRain001.flv" ||
      problem "Škoda/My Videos/mossRain001.flv is not the sample: $(ls -lR "$foreign_folder" 2>&1 | tr '\n' ' ')"
    [ ! -e "$foreign_folder/My Videos/mossRain001.flv.down" ] || problem "the .down file was left behind"
  fi
else
  problem "the program in Škoda showed no window"
fi
finish_case "folder outside ASCII: the program in 'Škoda' saves a pasted link's video in Škoda\\My Videos"

# Another program asks the window to close while a box of the attempt is open: the window waits
# until the box is answered and the attempt has returned, then the program ends, with status 0,
# leaving no box and no crash dialog.
if kill -0 "$app_pid" 2>/dev/null; then
  wt clipboard "http://127.0.0.1:$port/"
  read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
  click_at "$x" "$y"
  xdotool key ctrl+v
  if wait_for 20 dialog_shown Mossgrab; then
    wt close TForm1
    sleep 2
    program_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
    if program_gone || ! dialog_shown Mossgrab; then
      problem "the close did not wait for the box (program running: $(program_gone && echo no || echo yes))"
    else
      wt press Mossgrab OK
    fi
    if wait_for 15 program_gone; then
      status=0
      wait "$app_pid" || status=$?
      [ "$status" -eq 0 ] || problem "the program ended with status $status"
    else
      problem "the program still runs 15 s after the box was answered"
    fi
    list
    left_over=$(awk -F'\t' '$1 == 0 && $3 == "#32770" && $9 == 1 {print $4}' "$scratch/list.txt")
    [ -z "$left_over" ] || problem "dialogs left: $left_over"
  else
    problem "the bad page's box did not appear"
  fi
else
  problem "the program had ended before the case"
fi
finish_case "close inside a box: WM_CLOSE from another program while a box of the attempt is open waits for the box, then the program ends with status 0 and no box"

# ==== A second link dragged while a box of the attempt is open is refused ========================
# The first link is pasted with its scheme in capitals, so the attempt warns before it fetches
# ("Please type URL correctly"): a box open while no download runs yet, where only the
# attempt's own rule keeps a drop out. A second link dragged out of Chromium onto the picture
# then must not start a second attempt inside the first: the first link's page is the only one
# fetched, and its video the one saved.
start_program
wt clipboard "HTTP://127.0.0.1:$port/watch?v=streamStone"
read -r x y <<<"$(centre_of MossgrabPicture "Drag the YouTube URL here.")"
click_at "$x" "$y"
xdotool key ctrl+v
if wait_for 20 dialog_shown Mossgrab; then
  drag_from_chromium "http://127.0.0.1:$port/watch?v=lichenClose"
  answer_box Mossgrab OK "Please type URL correctly"
  answer_box Congratulation No \
    "Download finished. The video is saved as $WIN_VIDEOS\\streamStone.flv. Do you want to open the folder to view the video?"
  no_box_for 2
  grep -qxF "GET /watch?v=streamStone" "$scratch/service.log" ||
    problem "the first link's page was not fetched"
  ! grep -qF "lichenClose" "$scratch/service.log" ||
    problem "the second link was taken: $(grep -F lichenClose "$scratch/service.log" | tr '\n' ' ')"
  [ ! -e "$VIDEOS/lichenClose.flv" ] || problem "the second link's video was saved"
else
  problem "no warning box for the link in capitals"
fi
xdotool key alt+F4
program_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for 15 program_gone || problem "Alt+F4 did not end the program"
finish_case "drop inside a box: a second link dragged while the attempt's warning is open is refused, and only the first link's page is fetched"
# ---- At 150 %: every control at 1.5 times the designer's place and size ------------------------
# Wine's scale is LogPixels in the registry, read when a program starts: set for this start alone
# and put back at once, so that the prefix the next run finds is at 100 % again.
set_log_pixels() {
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >>"$scratch/wine.log" 2>&1
}
set_log_pixels 144
start_program
set_log_pixels 96
list
line=$(main_line)
# 1239 x 888 inside borders of 6 and a caption of 42 pixels, centred on 1280 x 1024.
[ "$(col "$line" 5-8)" = "$(printf '14\t41\t1251\t942')" ] || problem "window at $(col "$line" 5-8)"
tree=$(main_tree)
# Each value at 1.5 times, give or take the pixel that rounding a half or a derived size costs.
while IFS='|' read -r depth class text left top width height visible; do
  match=$(echo "$tree" | T=$text awk -F'\t' -v d="$depth" -v c="$class" -v l="$left" -v tp="$top" \
      -v w="$width" -v h="$height" -v v="$visible" '
      function near(value, design) { return value - design * 1.5 <= 1 && design * 1.5 - value <= 1 }
      $1 == d && $3 == c && $4 == ENVIRON["T"] && near($5, l) && near($6, tp) && near($8, h) &&
      (w == "*" ? $7 >= 258 : near($7, w)) && $9 == v')
  [ -n "$match" ] || problem "no $class '$text' at 1.5 times $left,$top ${width}x$height"
done <<<"$expected"
# The frame's painted buttons too: each at 1.5 times its place and size at 100 %, the spaces
# between them included.
buttons_at_150=$(frame_buttons)
misplaced=$(awk -F'|' '
  function near(value, design) { return value - design * 1.5 <= 1 && design * 1.5 - value <= 1 }
  NR == FNR { design[$1] = $0; next }
  { if (!($1 in design)) { print $1 " (none at 100 %)"; next }
    split(design[$1], d, "|")
    for (i = 2; i <= 5; i++) if (!near($i, d[i])) { print $0 " (at 100 %: " design[$1] ")"; next }
    seen++ }
  END { if (seen != 5) print seen + 0 " of the five buttons in place" }' \
  <(echo "$buttons_at_100") <(echo "$buttons_at_150") | tr '\n' ';')
[ -z "$misplaced" ] || problem "frame buttons not at 1.5 times: $misplaced"
finish_case "scale: at 150 % (LogPixels 144) the window, every control and the frame's buttons stand at 1.5 times the designer's place and size"
if [ -n "${MOSSGRAB_WINDOWS_SCREENSHOT_150:-}" ]; then
  import -window root -crop "$(col "$line" 7)x$(col "$line" 8)+$(col "$line" 5)+$(col "$line" 6)" +repage \
    "$MOSSGRAB_WINDOWS_SCREENSHOT_150"
fi
xdotool key alt+F4
wait_for 15 program_gone || problem "Alt+F4 did not end the program at 150 %"
finish_case "close at 150 %: Alt+F4 ends the program"
