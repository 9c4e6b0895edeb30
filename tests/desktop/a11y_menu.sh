#!/usr/bin/env bash
# The frame from the keyboard: Alt+Space opens the system menu, which a screen reader finds
# with its items, each named by its action alone and Close with Alt+F4 as its key binding;
# Escape closes it, and Alt+F4 closes the window and ends the program.
source "$(dirname "$0")/a11y.sh" "$0" "$@"
source "$(dirname "$0")/lib.sh"
start_with_accessibility

refresh_geometry
xdotool windowfocus --sync "$WINDOW" 2>/dev/null || true
xdotool key --clearmodifiers alt+space
items=$(a11y menu) || { a11y tree >&2; fail "Alt+Space opened no menu a screen reader can see"; }
echo "$items"
for item in Restore Move Size Minimise Maximise Close; do
  grep -q "^item: $item | keys: " <<<"$items" || fail "the system menu has no item named $item"
done
grep -qx "item: Close | keys: Alt+F4" <<<"$items" || fail "Close does not offer Alt+F4 as its key binding"
import -window root -crop "${WIDTH}x200+${X}+${Y}" "$OUTPUT_DIR/desktop-system-menu.png" || true

xdotool key --clearmodifiers Escape
a11y menu_closed || fail "Escape did not close the menu"
xdotool key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$PROGRAM_PID" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$PROGRAM_PID" 2>/dev/null; then fail "Alt+F4 did not close the window"; fi
echo "a11y menu ok"
