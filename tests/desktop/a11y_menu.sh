#!/usr/bin/env bash
# The frame from the keyboard: Alt+Space opens the system menu, which a screen reader finds
# with its items; Escape closes it, and Alt+F4 closes the window and ends the program.
source "$(dirname "$0")/a11y.sh" "$0" "$@"
source "$(dirname "$0")/lib.sh"
start_with_accessibility

xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key --clearmodifiers alt+space
items=$(a11y menu) || { a11y tree >&2; fail "Alt+Space opened no menu a screen reader can see"; }
echo "$items"
for item in Restore Move Size Minimise Maximise Close; do
  grep -q "^item: $item\b" <<<"$items" || fail "the system menu has no item $item"
done
import -window root -crop "${WIDTH}x200+${X}+${Y}" "$OUTPUT_DIR/desktop-system-menu.png" || true

xdotool key --clearmodifiers Escape
sleep 0.5
xdotool key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$PROGRAM_PID" 2>/dev/null; then fail "Alt+F4 did not close the window"; fi
echo "a11y menu ok"
