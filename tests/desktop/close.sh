#!/usr/bin/env bash
# Closing the window while a video is still arriving ends the program within a few seconds:
# the transfer is stopped as Stop stops it and its partial ".down" removed before the process
# ends; no message, no crash, nothing left in "My Videos".
#   close.sh PROGRAM SERVICE OUTPUT_DIR [sigterm]
# With "sigterm" the window is not closed: the program is sent SIGTERM, as the end of the
# user's session (a log-out, a shutdown, systemd stopping the session) sends it, and must end
# the same way.
WAY=${4:-button}
source "$(dirname "$0")/lib.sh"
start_display
# The video arrives 2 KiB at a time, 100 ms apart: still coming in, well short of its end,
# when the window is closed.
start_service --slow yes
start_program

wait_for_start_page
drag_first_link_onto_picture
wait_for 30 requested 'GET http://www\.youtube\.com/videos/mossRain001\.flv' ||
  fail "the transfer did not start"
# Mid-transfer: the gauge's green fill has begun (its first pixels are green), and the partial
# download is on disk.
gauge_filling() {
  refresh_geometry
  import -window root -crop "30x5+$((CLIENT_X + 320 + 81 + 10))+$((CLIENT_Y + 16 + 10))" \
    "ppm:$WORK/gauge.ppm" 2>/dev/null &&
    [ "$(convert "$WORK/gauge.ppm" -unique-colors -format '%w %[fx:r==0 && g==1 && b==0]' info:)" = "1 1" ]
}
wait_for 30 gauge_filling || fail "the gauge shows no progress"
VIDEOS="$WORK/app/My Videos"
[ -e "$VIDEOS/mossRain001.flv.down" ] || fail "no partial download while the video arrives: $(ls -A "$VIDEOS" 2>&1)"

if [ "$WAY" = sigterm ]; then
  kill -TERM "$PROGRAM_PID"
else
  # The frame's close button, at the right end of the caption.
  refresh_geometry
  xdotool mousemove --sync $((X + WIDTH - 21)) $((Y + BORDER + CAPTION / 2)) click 1
fi
closed_at=$SECONDS
deadline=$((SECONDS + 5))
while kill -0 "$PROGRAM_PID" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the program is still running 5 s after the $WAY"
  if x_search --onlyvisible --name '^(Mossgrab|Congratulation)$' >/dev/null 2>&1; then
    fail "a message appeared while closing"
  fi
  sleep 0.2
done
status=0
wait "$PROGRAM_PID" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
left=$(ls -A "$VIDEOS")
[ -z "$left" ] || fail "the program left in My Videos: $left"
echo "close ok: the program ended $((SECONDS - closed_at)) s after the $WAY mid-transfer, status 0, nothing left in My Videos"
