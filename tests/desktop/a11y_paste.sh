#!/usr/bin/env bash
# From the keyboard alone, listening as a screen reader does: Tab to the picture, paste a
# watch-page link, and answer the success question through its button's action.
source "$(dirname "$0")/a11y.sh" "$0" "$@"
source "$(dirname "$0")/lib.sh"
start_with_accessibility
wait_for_start_page

# Tab until the screen reader announces the picture.
refresh_geometry
xdotool windowactivate --sync "$WINDOW" 2>/dev/null || xdotool windowfocus --sync "$WINDOW"
focus_left() { [ "$(a11y focused)" != "$1" ]; }
for _ in 1 2 3 4 5 6 7 8; do
  focus=$(a11y focused)
  [ "$focus" = "image|Drag the YouTube URL here." ] && break
  xdotool key --clearmodifiers Tab
  wait_for 5 focus_left "$focus" || true
done
[ "$(a11y focused)" = "image|Drag the YouTube URL here." ] || fail "Tab never reached the picture"

printf '%s' "http://127.0.0.1:$PORT/watch?v=lichenClose" | xclip -selection clipboard
xdotool key --clearmodifiers ctrl+v

answer=$(a11y alert Congratulation No) || fail "no success question"
echo "$answer"
grep -q "^text: Download finished. The video is saved as $WORK/app/My Videos/lichenClose.flv" <<<"$answer" ||
  fail "the question does not name the saved video"
expect_saved_sample "$WORK/app/My Videos/lichenClose.flv" lichenClose
wait_for 20 window_gone '^Congratulation$' ||
  fail "the question did not close: a window titled 'Congratulation' is still there after 20 s"
echo "a11y paste ok"
