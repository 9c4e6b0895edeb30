#!/usr/bin/env bash
# A link straight to a video file, pasted onto the picture with Ctrl+V: its reply says video/mp4
# and names the file in its Content-Disposition ("Lichen close-up.mp4"), so the video lands in
# "My Videos" under that name (not the address's last segment, "lichenClose"), whole, and the
# success question appears.
source "$(dirname "$0")/lib.sh"
start_display
start_service
start_program
wait_for_start_page

link="http://127.0.0.1:$PORT/clip/lichenClose"
# The bytes the service serves there, fetched straight, for the saved file to be compared with.
curl -q -s --noproxy '*' -o "$WORK/served.mp4" "$link" || fail "curl could not fetch $link"
printf '%s' "$link" | xclip -selection clipboard
client_click $((7 + 150)) $((7 + 90)) # the picture, which takes the focus
xdotool key --clearmodifiers ctrl+v
wait_for 30 requested '/clip/lichenClose$' ||
  fail "the pasted link was never asked for: no request for /clip/lichenClose within 30 s"

wait_for 60 x_search --onlyvisible --name '^Congratulation$' ||
  fail "no success question: no mapped window titled 'Congratulation' within 60 s of pasting $link"
video="$WORK/app/My Videos/Lichen close-up.mp4"
saved=$(ls "$WORK/app/My Videos")
[ "$saved" = "Lichen close-up.mp4" ] ||
  fail "My Videos holds '$(tr '\n' '|' <<<"$saved")', not only 'Lichen close-up.mp4'"
size=$(stat -c %s "$video")
expected=$(stat -c %s "$WORK/served.mp4")
[ "$size" = "$expected" ] || fail "the video has $size bytes, not the $expected served"
cmp -s "$video" "$WORK/served.mp4" || fail "the video's bytes differ from the served ones"
answer_success_question_no
echo "direct link ok: $size bytes saved as '${video##*/}'"
