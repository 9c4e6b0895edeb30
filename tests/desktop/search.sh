#!/usr/bin/env bash
# Typing keywords with a blank and an ampersand, then Enter, shows the publisher's results.
source "$(dirname "$0")/lib.sh"
start_display
start_service
start_program

wait_for_start_page
click_keyword_box
xdotool type --delay 30 "moss & fog"
xdotool key Return
wait_for 30 requested 'youtubese\.html' || fail "no search request reached the publisher"
sent=$(grep -E 'youtubese\.html' "$WORK/requests.log" | head -n1)
echo "the browser sent: $sent"
[[ "$sent" == *"/youtubese.html?q=moss%20&%20fog" ]] || fail "unexpected search request: $sent"
# The results page was rendered: its stylesheet is fetched only once the page is parsed.
wait_for 30 bash -c "grep -n 'youtubese' '$WORK/requests.log' | head -1 | cut -d: -f1 |
  xargs -I{} awk 'NR>{} && /style\.css/' '$WORK/requests.log' | grep -q css" ||
  fail "the results page was not rendered"
wait_for_results_drawn
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$OUTPUT_DIR/desktop-search.png"
echo "search ok"
