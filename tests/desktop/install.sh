#!/usr/bin/env bash
# `./dev install` refuses a system folder and a folder it cannot write to, and says why, before
# it builds or writes anything: cmake never runs, the folder stays as it was, and no menu entry
# appears.
source "$(dirname "$0")/lib.sh"
CHECKOUT=$(cd "$(dirname "$0")/../.." && pwd)

# A private home: a menu entry, were one written, would land here.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$HOME"
# ./dev builds with cmake. This one only notes that it was asked and fails, so a refusal that
# came after the build shows, and the test never builds the release tree.
mkdir -p "$WORK/bin"
printf '#!/bin/sh\necho "cmake $*" >>"%s"\nexit 1\n' "$WORK/cmake-calls" >"$WORK/bin/cmake"
chmod +x "$WORK/bin/cmake"
export PATH="$WORK/bin:$PATH"

prepare_refusals
for place in /usr/local/mossgrab "$READ_ONLY" "$READ_ONLY/Mossgrab"; do
  status=0
  # Only the read-only folder was there before, and it stays empty; what is left is listed
  # where the private mounts are.
  confined bash -c '
    status=0
    "$0" install "$1" >/dev/null 2>"$2/refusal.txt" || status=$?
    { [ "$1" = "$3" ] || [ ! -e "$1" ] || echo "made $1"; find "$3" -mindepth 1; } >"$2/left.txt" 2>&1
    exit $status' "$CHECKOUT/dev" "$place" "$WORK" "$READ_ONLY" || status=$?
  if [ $status -eq 125 ]; then
    echo "skipped: this machine allows no private mounts"
    exit 77
  fi
  [ ! -e "$WORK/cmake-calls" ] || fail "./dev install built before refusing $place: $(cat "$WORK/cmake-calls")"
  [ $status -eq 1 ] || fail "./dev install $place ended with status $status, not a refusal"
  grep -q 'My Videos' "$WORK/refusal.txt" ||
    fail "the refusal of $place does not say why: $(cat "$WORK/refusal.txt")"
  [ ! -s "$WORK/left.txt" ] || fail "./dev install wrote into $place: $(cat "$WORK/left.txt")"
  [ ! -e "$XDG_DATA_HOME/applications" ] || fail "./dev install made a menu entry for $place"
  echo "refused: $place ($(head -n1 "$WORK/refusal.txt"))"
done
echo "install refusal ok"
