#!/usr/bin/env bash
# Puts Mossgrab into the user's application menu, or takes it out again.
#   mossgrab-menu.sh add [DIR]   register the portable folder DIR (default: this script's folder)
#   mossgrab-menu.sh remove      take the entry out of the menu; the folder and its videos stay
#   mossgrab-menu.sh check DIR   can Mossgrab live in DIR? Makes DIR if it is missing.
# The entry goes into the applications folder under the user's XDG data home, with Exec, TryExec,
# Path and Icon pointing into DIR: the desktop then finds the program where its videos are, and
# hides the entry by itself if the folder is deleted.
set -euo pipefail

applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$applications/mossgrab.desktop"

refuse() {
  echo "Mossgrab cannot live in $1: $2." >&2
  echo "It saves the videos it fetches in \"My Videos\" beside its own program, so it belongs in a" >&2
  echo "folder of your own that you can write to, such as ~/Mossgrab." >&2
  exit 1
}

check() {
  local dir
  dir=$(realpath -m -- "$1")
  case "$dir" in
    / | /usr | /usr/* | /opt | /bin | /bin/* | /sbin | /sbin/* | /lib* | /etc | /etc/* | /var | /boot*)
      refuse "$dir" "it is a system folder, where downloads would fail for everyone but root" ;;
  esac
  # The desktop entry carries the folder in Exec and Path; these characters would need escapes
  # that menus read differently, so such a folder is refused rather than half-supported.
  case "$dir" in
    *[\"\`\$\\%]* | *$'\n'*) refuse "$dir" "its name has one of the characters \" \` \$ \\ % or a line break" ;;
  esac
  # A real write: permission bits do not stop root, and a folder not made yet has none to read.
  local probe
  if ! mkdir -p -- "$dir" 2>/dev/null || ! probe=$(mktemp "$dir/.mossgrab-write-check.XXXXXX" 2>/dev/null); then
    refuse "$dir" "you cannot write to it"
  fi
  rm -f -- "$probe"
  printf '%s\n' "$dir"
}

add() {
  local dir
  dir=$(check "${1:-$(dirname -- "$(realpath -- "$0")")}")
  [ -x "$dir/mossgrab" ] && [ -f "$dir/share/applications/mossgrab.desktop" ] || {
    echo "There is no Mossgrab in $dir (no mossgrab program or desktop entry)." >&2
    exit 1
  }
  mkdir -p -- "$applications"
  # Written beside the entry and then renamed, so the menu never reads half a file.
  awk -v dir="$dir" '
    /^Exec=/ {
      print "Exec=\"" dir "/mossgrab\""
      print "TryExec=" dir "/mossgrab"
      print "Path=" dir
      next
    }
    /^Icon=/ { print "Icon=" dir "/share/icons/hicolor/256x256/apps/mossgrab.png"; next }
    /^#/ { next }
    { print }
  ' "$dir/share/applications/mossgrab.desktop" >"$entry.new"
  mv -f -- "$entry.new" "$entry"
  echo "Mossgrab is in your menu ($entry)."
  echo "Its videos are saved in $dir/My Videos."
}

remove() {
  if [ ! -f "$entry" ]; then
    echo "Mossgrab has no menu entry in $applications."
    return 0
  fi
  local dir
  dir=$(sed -n 's/^Path=//p' "$entry" | head -n1)
  rm -f -- "$entry"
  echo "Mossgrab's menu entry is gone."
  [ -n "$dir" ] && echo "The program and your videos are still in $dir; delete that folder when you no longer want them."
  return 0
}

case "${1:-}" in
  add) add "${2:-}" ;;
  remove) remove ;;
  check) [ $# -eq 2 ] || { echo "usage: $0 check DIR" >&2; exit 2; }; check "$2" >/dev/null ;;
  *) echo "usage: $0 add [DIR] | remove | check DIR" >&2; exit 2 ;;
esac
