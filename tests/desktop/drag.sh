#!/usr/bin/env bash
# A user searches, then drags a result's link from the embedded browser onto the picture: the
# video lands in "My Videos" beside the program, and the success question appears.
source "$(dirname "$0")/lib.sh"
start_display
start_service
start_program

wait_for_start_page

# Search first, as a user would: the results page lists the matching sample.
search_for moss

drag_first_link_onto_picture

wait_for 60 x_search --onlyvisible --name '^Congratulation$' ||
  fail "no success question: no mapped window titled 'Congratulation' within 60 s"
video="$WORK/app/My Videos/mossRain001.flv"
expect_saved_sample "$video" mossRain001
[ -f "$WORK/youtube.0" ] || fail "no youtube.0 in the current folder"
requested 'GET http://www\.youtube\.com/get_video\?video_id=mossRain001&l=' ||
  fail "the transfer did not go through the proxy"
import -window root -crop "${WIDTH}x$((HEIGHT + 200))+${X}+${Y}" "$OUTPUT_DIR/desktop-drag.png" || true

answer_success_question_no
echo "drag ok: $(stat -c %s "$video") bytes saved"
