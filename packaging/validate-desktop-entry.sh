#!/usr/bin/env bash
# desktop-file-validate, held to no output at all: it succeeds on hints (two main categories, for
# one, which put a program into a menu twice), and an entry of ours draws none.
#   validate-desktop-entry.sh FILE
set -uo pipefail
out=$(desktop-file-validate "$1" 2>&1)
status=$?
[ -z "$out" ] || printf '%s\n' "$out" >&2
[ $status -eq 0 ] && [ -z "$out" ]
