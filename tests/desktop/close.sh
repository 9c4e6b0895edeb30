#!/usr/bin/env bash
# Closing the window while a video is still arriving ends the program at once: no message,
# no crash, no waiting for the transfer.
source "$(dirname "$0")/lib.sh"
start_display
start_service --stall yes
start_program

wait_for_start_page
drag_first_link_onto_picture
wait_for 30 requested 'GET http://www\.youtube\.com/videos/mossRain001\.flv' ||
  fail "the transfer did not start"
# Mid-transfer: the first half of the video has arrived, so the gauge's green fill has begun
# (its first pixels are green), and the service holds back the rest.
gauge_filling() {
  refresh_geometry
  import -window root -crop "30x5+$((CLIENT_X + 320 + 81 + 10))+$((CLIENT_Y + 16 + 10))" \
    "ppm:$WORK/gauge.ppm" 2>/dev/null &&
    [ "$(convert "$WORK/gauge.ppm" -unique-colors -format '%w %[fx:r==0 && g==1 && b==0]' info:)" = "1 1" ]
}
wait_for 30 gauge_filling || fail "the gauge shows no progress"

# The frame's close button, at the right end of the caption.
refresh_geometry
xdotool mousemove --sync $((X + WIDTH - 21)) $((Y + BORDER + CAPTION / 2)) click 1
deadline=$((SECONDS + 15))
while kill -0 "$PROGRAM_PID" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the program is still running 15 s after its window closed"
  if xdotool search --onlyvisible --name '^(Mossgrab|Congratulation)$' >/dev/null 2>&1; then
    fail "a message appeared while closing"
  fi
  sleep 0.2
done
status=0
wait "$PROGRAM_PID" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "close ok: the program ended with the transfer still running, status 0"
