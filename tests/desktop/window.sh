#!/usr/bin/env bash
# The real window: its client area, its title and a screenshot.
source "$(dirname "$0")/lib.sh"
start_display
start_service
start_program

wait_for 60 requested 'GET http://www\.mossgrab\.example/blankyoutube\.html' ||
  fail "the start page was not asked for through the proxy"
refresh_geometry
[ "$((WIDTH - 2 * BORDER))x$((HEIGHT - CAPTION - 2 * BORDER))" = "826x592" ] ||
  fail "client area is $((WIDTH - 2 * BORDER))x$((HEIGHT - CAPTION - 2 * BORDER)), not 826x592"
xwininfo -id "$WINDOW" | grep -q "Width: $WIDTH" || fail "xwininfo disagrees on the width"
# Centred on the 1280 x 1024 screen (within a pixel of rounding).
[ $((X * 2 + WIDTH - 1280)) -ge -2 ] && [ $((X * 2 + WIDTH - 1280)) -le 2 ] || fail "not centred: x=$X"
[ $((Y * 2 + HEIGHT - 1024)) -ge -2 ] && [ $((Y * 2 + HEIGHT - 1024)) -le 2 ] || fail "not centred: y=$Y"
title=$(xdotool getwindowname "$WINDOW")
[ "$title" = "Mossgrab - The Easiest YouTube Downloader from mossgrab.example" ] ||
  fail "title is '$title'"
wait_for 30 browser_painted || fail "the start page was not drawn"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$OUTPUT_DIR/desktop-window.png"
[ -s "$OUTPUT_DIR/desktop-window.png" ] || fail "no screenshot"
echo "window ok: ${WIDTH}x${HEIGHT} frame, client 826x592, screenshot $OUTPUT_DIR/desktop-window.png"
