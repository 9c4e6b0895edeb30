#!/usr/bin/env bash
# What a screen reader announces: the window as a frame named by its title, the frame buttons
# by their actions, the picture by its hint, the gauge as a progress bar, the labels as text.
source "$(dirname "$0")/a11y.sh" "$0" "$@"
source "$(dirname "$0")/lib.sh"
start_with_accessibility
a11y names || { a11y tree >&2; fail "names and roles"; }
echo "a11y names ok"
