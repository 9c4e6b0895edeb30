#!/usr/bin/env bash
# A page of another site, with no player arguments, names its video by Open Graph (og:video, an
# address relative to the page) and its title by og:title. Its link dragged from the search
# results onto the picture: the video lands in "My Videos" named by og:title (not by the page's
# <title> nor by the address), whole, and the success question appears.
source "$(dirname "$0")/lib.sh"
start_display
start_service
start_program
wait_for_start_page

# Only the diary's pages carry "diary" in their titles: the first result is the page of the
# first sample, mossRain001.
search_for diary
drag_first_link_onto_picture

wait_for 30 requested '/page/mossRain001$' ||
  fail "the dragged page was never asked for: no request for /page/mossRain001 within 30 s of the drop"
wait_for 60 x_search --onlyvisible --name '^Congratulation$' ||
  fail "no success question: no mapped window titled 'Congratulation' within 60 s of the drop"
requested '/videos/mossRain001\.flv$' ||
  fail "the video was not fetched at the page's relative address, /videos/mossRain001.flv"
video="$WORK/app/My Videos/Moss in the rain.flv"
expect_saved_sample "$video" mossRain001
saved=$(ls "$WORK/app/My Videos")
[ "$saved" = "Moss in the rain.flv" ] || fail "My Videos holds '$(tr '\n' '|' <<<"$saved")', not only 'Moss in the rain.flv'"
answer_success_question_no
echo "page video ok: $(stat -c %s "$video") bytes saved as '${video##*/}'"
