#!/usr/bin/env bash
# The archive as a user gets it: CPack packs the portable folder, the archive is unpacked in a
# temporary folder, its program goes into a private menu, starts from there, and a sample
# dragged onto the picture lands in "My Videos" inside the unpacked folder.
#   package.sh PROGRAM SERVICE OUTPUT_DIR CPACK_CONFIG
source "$(dirname "$0")/lib.sh"
CPACK_CONFIG=$4
# The menu entry goes into a private data home, never the real one.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
mkdir -p "$HOME"

cpack --config "$CPACK_CONFIG" -B "$WORK/cpack" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
archives=("$WORK"/cpack/mossgrab-*-linux-*.tar.gz)
[ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ] || fail "cpack made no single mossgrab-VERSION archive"
archive=${archives[0]}
# A folder name with a blank, as users' folders often have: the menu entry must quote it.
mkdir "$WORK/my programs"
tar -xzf "$archive" -C "$WORK/my programs"
[ "$(ls -A "$WORK/my programs")" = "Mossgrab" ] || fail "the archive holds $(ls -A "$WORK/my programs"), not one folder Mossgrab"
folder="$WORK/my programs/Mossgrab"

# What the folder holds, and that the program needs nothing from the build.
[ -x "$folder/mossgrab" ] || fail "no program in the folder"
[ ! -e "$folder/My Videos" ] || fail "\"My Videos\" exists before the first download"
grep -q 'libqt6webenginewidgets6' "$folder/README.txt" && grep -q 'libcurl4' "$folder/README.txt" ||
  fail "the README does not name the Qt 6 and libcurl packages"
if readelf -d "$folder/mossgrab" | grep -Eq 'RPATH|RUNPATH'; then fail "the program carries a library search path"; fi
ldd "$folder/mossgrab" >"$WORK/ldd.txt" || fail "ldd cannot read the program"
if grep -v -E '=> /(usr/)?lib' "$WORK/ldd.txt" | grep -q '=>'; then
  fail "a library is not a system library: $(grep -v -E '=> /(usr/)?lib' "$WORK/ldd.txt" | grep '=>')"
fi
for size in 16 32 48 64 128 256; do
  icon="$folder/share/icons/hicolor/${size}x${size}/apps/mossgrab.png"
  [ "$(identify -format '%m %wx%h' "$icon" 2>/dev/null)" = "PNG ${size}x${size}" ] ||
    fail "no ${size}x${size} PNG icon"
done
validate_entry="$(dirname "$0")/../../packaging/validate-desktop-entry.sh"
"$validate_entry" "$folder/share/applications/mossgrab.desktop" || fail "the desktop entry is not valid"
metainfo=("$folder"/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net "${metainfo[@]}" || fail "the metainfo is not valid"

# The menu entry points into the folder, and the checks refuse folders downloads would fail in.
"$folder/mossgrab-menu.sh" add
entry="$XDG_DATA_HOME/applications/mossgrab.desktop"
"$validate_entry" "$entry" || fail "the registered menu entry is not valid"
grep -qx "Exec=\"$folder/mossgrab\"" "$entry" && grep -qx "Path=$folder" "$entry" ||
  fail "the menu entry does not start the folder's program there"
[ -f "$(sed -n 's/^Icon=//p' "$entry")" ] || fail "the menu entry's icon is not in the folder"

# Folders where downloads would fail are refused, with the reason, and nothing is written
# outside this test even if a check went wrong (lib.sh).
prepare_refusals
for place in /usr/local/mossgrab "$READ_ONLY/Mossgrab"; do
  status=0
  confined "$folder/mossgrab-menu.sh" check "$place" 2>"$WORK/refusal.txt" || status=$?
  if [ $status -eq 125 ]; then
    echo "skipped the refusals: this machine allows no private mounts"
    break
  fi
  [ $status -eq 1 ] || fail "$place was not refused"
  grep -q 'My Videos' "$WORK/refusal.txt" || fail "the refusal of $place does not say why"
done

start_display
start_service
start_program "$folder"
wait_for_start_page
drag_first_link_onto_picture
wait_for 60 x_search --onlyvisible --name '^Congratulation$' ||
  fail "no success question: no mapped window titled 'Congratulation' within 60 s"
video="$folder/My Videos/mossRain001.flv"
expect_saved_sample "$video" mossRain001
[ -f "$folder/youtube.0" ] || fail "no youtube.0 in the folder the menu starts it in"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$OUTPUT_DIR/desktop-package.png" || true
answer_success_question_no

"$folder/mossgrab-menu.sh" remove
[ ! -e "$entry" ] || fail "the menu entry is still there"
[ -f "$video" ] || fail "taking the entry out touched the videos"
echo "package ok: $(basename "$archive") has $(stat -c %s "$archive") bytes; $(stat -c %s "$video") bytes saved in the unpacked folder"
