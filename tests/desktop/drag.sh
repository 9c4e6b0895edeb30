#!/usr/bin/env bash
# A user searches, then drags a result's link from the embedded browser onto the picture: the
# video lands in "My Videos" beside the program, and the success question appears.
source "$(dirname "$0")/lib.sh"
start_display
start_service
start_program

wait_for 60 requested 'blankyoutube\.html' || fail "no start page"
wait_for 30 requested 'style\.css' || fail "the start page did not render"
sleep 1

# Search first, as a user would: the results page lists the matching sample.
client_click 330 57
sleep 0.3
xdotool type --delay 30 "moss"
xdotool key Return
wait_for 30 requested 'youtubese\.html\?q=moss$' || fail "no search request"
wait_for 30 bash -c "[ \$(grep -c 'style\.css' '$WORK/requests.log') -ge 2 ]" ||
  fail "the results page did not render"
sleep 1

drag_first_link_onto_picture

wait_for 60 xdotool search --name '^Congratulation$' || fail "no success question"
video="$WORK/app/My Videos/mossRain001.flv"
[ -f "$video" ] || fail "no video in My Videos"
expected=$(stat -c %s "$(dirname "$0")/../../resources/samples/mossRain001.flv")
[ "$(stat -c %s "$video")" = "$expected" ] || fail "video has $(stat -c %s "$video") bytes, not $expected"
[ "$(head -c 3 "$video")" = "FLV" ] || fail "no FLV signature"
if ls "$WORK/app/My Videos" | grep -q '\.down$'; then fail "a .down file was left"; fi
[ -f "$WORK/youtube.0" ] || fail "no youtube.0 in the current folder"
requested 'GET http://www\.youtube\.com/get_video\?video_id=mossRain001&l=' ||
  fail "the transfer did not go through the proxy"
import -window root -crop "${WIDTH}x$((HEIGHT + 200))+${X}+${Y}" "$OUTPUT_DIR/desktop-drag.png" || true

# Answer No: the dialog goes, the window is idle again.
dialog=$(xdotool search --name '^Congratulation$' | head -n1)
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Escape
wait_for 20 bash -c "! xdotool search --name '^Congratulation$'" || fail "the question did not close"
echo "drag ok: $(stat -c %s "$video") bytes saved"
