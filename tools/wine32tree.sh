# The 32-bit Windows runs on a machine whose kernel cannot start 32-bit programs: Wine's 32-bit
# loader from a Debian 12 tree (amd64 and i386) kept outside the checkout, carried by qemu-i386
# 10 (the static binary of Debian 13's qemu-user), in a private user, mount, PID and network
# namespace that registers qemu-i386 for i386 programs in a binfmt_misc of its own (Linux 6.7
# and later let a user namespace mount one); nothing is registered or mounted on the machine
# itself. Sourced by tools/common.sh. docs/building-and-testing.md#the-windows-check says more.
#
#   windows_32bit_way      how this machine runs 32-bit Windows programs: native, tree, or none
#   wine32_tree_path       where the tree is (MOSSGRAB_WINE32_TREE moves it)
#   wine32_tree_ready      whether it is there and whole
#   wine32_tree_make       makes it (as root): mmdebstrap, then qemu-i386 through apt
#   wine32_tree_remove     removes it, and nothing it did not make (remove_ours)
#   in_wine32_tree CMD...  runs CMD inside the namespace, where tools/wine32tree-wine and
#                          tools/wine32tree-wineserver start Wine's 32-bit loader and server

# What the tree is made of; a tree made to another recipe is made again. Only Wine runs inside
# the tree: the X server, the window manager and the desktop tools are the machine's own. The
# fonts are those the machine's Wine finds through fontconfig, so that both windows look alike.
WINE32_TREE_PACKAGES=(wine32:i386 fonts-liberation fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35)
WINE32_TREE_RECIPE="mossgrab wine32 tree 1: bookworm amd64,i386 ${WINE32_TREE_PACKAGES[*]}; qemu-i386 from trixie's qemu-user"

# The tree's mark, written last before the tree gets its name, and the mark of its making folder,
# written first when that folder is made: what carries neither is not ours to remove.
WINE32_TREE_MARK=.mossgrab-wine32-tree
WINE32_MAKING_MARK=.mossgrab-wine32-tree-making

# wine32_tree_home: the home of the user the tree is for. Under sudo that is the invoking user
# (SUDO_USER), so that the user's own runs find the tree that root made for them.
wine32_tree_home() {
  local user
  user=$(id -un)
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ]; then
    user=$SUDO_USER
  elif [ -n "${HOME:-}" ]; then
    echo "$HOME"
    return
  fi
  getent passwd "$user" | cut -d: -f6
}

wine32_tree_path() {
  local cache=${XDG_CACHE_HOME:-}
  # A relative XDG_CACHE_HOME is invalid and is ignored, as if it were not set.
  [[ "$cache" == /* ]] || cache=$(wine32_tree_home)/.cache
  echo "${MOSSGRAB_WINE32_TREE:-$cache/mossgrab/wine32-tree}"
}

# The tree is whole when its mark, written last before the tree got its name, names this recipe.
wine32_tree_ready() {
  local tree
  tree=$(wine32_tree_path)
  [ "$(head -n 1 "$tree/$WINE32_TREE_MARK" 2>/dev/null)" = "$WINE32_TREE_RECIPE" ] &&
    [ -x "$tree/usr/local/bin/qemu-i386" ] && [ -x "$tree/usr/lib/wine/wine" ]
}

# The version line of the tree's qemu-i386, "qemu-i386 version 10.0.13 (Debian ...)".
wine32_tree_qemu_version() {
  "$(wine32_tree_path)/usr/local/bin/qemu-i386" --version 2>/dev/null | head -n 1
}

# binfmt_in_user_namespace: whether a user namespace here can mount a binfmt_misc of its own.
binfmt_in_user_namespace() {
  command -v unshare >/dev/null &&
    unshare --user --map-root-user --mount sh -c \
      'd=$(mktemp -d) && mount -t binfmt_misc binfmt_misc "$d" && [ -e "$d/register" ]; s=$?; umount "$d" 2>/dev/null; rmdir "$d"; exit $s' \
      >/dev/null 2>&1
}

# windows_32bit_way: "native" where the kernel starts 32-bit programs (Wine's 32-bit loader from
# the machine's i386 packages), "tree" where it does not but a user namespace can mount its own
# binfmt_misc (the tree under qemu-i386), else "none: WHY". MOSSGRAB_WINDOWS_64_ONLY=1 says none.
windows_32bit_way() {
  if [ "${MOSSGRAB_WINDOWS_64_ONLY:-0}" = 1 ]; then
    echo "none: MOSSGRAB_WINDOWS_64_ONLY=1 asks for the 64-bit runs alone"
  elif runs_32bit_programs; then
    echo native
  elif binfmt_in_user_namespace; then
    echo tree
  else
    echo "none: this machine's kernel cannot start 32-bit programs (Exec format error), and a" \
         "user namespace cannot mount a binfmt_misc of its own for qemu-i386 (Linux 6.7 and later can)"
  fi
}

# remove_ours PATH MARK: removes the folder PATH if it is ours: it carries MARK (a file of that
# name), or it is empty. Anything else named as the tree (a folder of the user's, a symbolic
# link to one, a file) is refused and left as it is: MOSSGRAB_WINE32_TREE may name any path,
# and this runs as root. Refuses as well while anything is mounted inside (a mount left in the
# tree would take what it shows with it), and never crosses into another file system.
remove_ours() {
  local path=$1 mark=$2
  if [ -L "$path" ]; then
    echo "$path is a symbolic link; not removed, nor what it points to (name the tree's own folder)" >&2
    return 1
  fi
  [ -e "$path" ] || return 0
  if [ ! -d "$path" ]; then
    echo "$path is not a folder made here; not removed" >&2
    return 1
  fi
  if { [ -L "$path/$mark" ] || [ ! -f "$path/$mark" ]; } && [ -n "$(ls -A -- "$path")" ]; then
    echo "$path was not made here (no $mark in it) and is not empty; not removed:" \
         "remove it yourself, or point MOSSGRAB_WINE32_TREE elsewhere" >&2
    return 1
  fi
  path=$(realpath -- "$path")
  if awk -v d="$path" '$5 == d || index($5, d "/") == 1 {found = 1} END {exit !found}' /proc/self/mountinfo; then
    echo "$path has something mounted inside it; not removed" >&2
    return 1
  fi
  rm -rf --one-file-system -- "$path"
}

# make_folder_for_user DIR: makes DIR and its missing parents; under sudo those it made belong to
# the invoking user, whose cache they are in.
make_folder_for_user() {
  local dir=$1 missing=()
  while [ ! -e "$dir" ] && [ "$dir" != / ]; do
    missing=("$dir" "${missing[@]}")
    dir=$(dirname "$dir")
  done
  mkdir -p "$1" || return 1
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ] && [ ${#missing[@]} -gt 0 ]; then
    chown "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "${missing[@]}"
  fi
}

# fetch_qemu_i386 DIR TARGET: qemu-i386 out of Debian 13's qemu-user (a static binary there),
# downloaded through apt with a state of its own in DIR (its own sources list, lists and cache,
# and no installed packages), so the machine's apt setting stays as it is; apt checks the
# package against the archive's signed index. Any version from 10 on is taken.
fetch_qemu_i386() {
  local dir=$1 target=$2 archive keyring="" apt_options version
  archive=$(debian_archive_address) || return 1
  [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] &&
    keyring="[signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/deb"
  echo "deb ${keyring}$archive trixie main" >"$dir/sources.list"
  apt_options=(-q -o "Dir::Etc::sourcelist=$dir/sources.list" -o Dir::Etc::sourceparts=-
               -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
               -o Dir::State::status=/dev/null -o Debug::NoLocking=1
               -o APT::Architecture=amd64 -o APT::Architectures=amd64 -o APT::Sandbox::User=root)
  if ! apt-get "${apt_options[@]}" update >"$dir/apt.log" 2>&1 ||
     ! (cd "$dir/deb" && apt-get "${apt_options[@]}" download qemu-user) >>"$dir/apt.log" 2>&1; then
    tail -n 5 "$dir/apt.log" >&2
    echo "qemu-user could not be fetched from $archive (trixie)" >&2
    return 1
  fi
  dpkg-deb -x "$dir"/deb/qemu-user_*.deb "$dir/unpacked" &&
    install -m 755 "$dir/unpacked/usr/bin/qemu-i386" "$target" || return 1
  version=$("$target" --version | head -n 1)
  if ! [[ "$version" =~ version\ ([0-9]+)\. ]] || [ "${BASH_REMATCH[1]}" -lt 10 ]; then
    echo "qemu-i386 from Debian 13 is not 10 or later: $version" >&2
    return 1
  fi
}

# wine32_tree_make: makes the tree unless it is there and whole. Built in a folder of its own
# (marked ours before anything goes into it), marked whole, then renamed: a tree cut short (an
# error, a kill, a full disk) never has the name, and a half-made one left by an earlier try is
# removed first, as is a tree of an older recipe. One maker at a time.
wine32_tree_make() {
  local tree parent
  tree=$(wine32_tree_path)
  wine32_tree_ready && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "The tree for Wine's 32-bit loader ($tree) is made as root. Run:" >&2
    echo "  sudo ./dev wine32-tree" >&2
    return 1
  fi
  case "$tree" in
    /tmp | /tmp/*) echo "The tree ($tree) cannot lie under /tmp: each run mounts a /tmp of its own" >&2; return 1 ;;
  esac
  parent=$(dirname "$tree")
  make_folder_for_user "$parent" || return 1
  (
    flock 9
    wine32_tree_ready && exit 0
    making=$tree.making
    archive=$(debian_archive_address) || exit 1
    remove_ours "$making" "$WINE32_MAKING_MARK" && remove_ours "$tree" "$WINE32_TREE_MARK" || exit 1
    mkdir "$making" && echo "$WINE32_TREE_RECIPE" >"$making/$WINE32_MAKING_MARK" || exit 1
    echo "Making the tree for Wine's 32-bit loader in $tree (once: about 1 GB, a few minutes)"
    start=$SECONDS
    # mmdebstrap mounts proc, sys and dev in the tree while it works: in a mount namespace of
    # its own, so that none can outlive it on the machine.
    if ! unshare --mount --propagation private \
        mmdebstrap --mode=root --variant=apt --architectures=amd64,i386 \
        --include="$(IFS=,; echo "${WINE32_TREE_PACKAGES[*]}")" \
        bookworm "$making/tree" "deb $archive bookworm main" "deb $archive bookworm-updates main" \
        >"$parent/wine32-tree.log" 2>&1; then
      tail -n 15 "$parent/wine32-tree.log"
      echo "mmdebstrap failed (all of it in $parent/wine32-tree.log)"
      exit 1
    fi
    fetch_qemu_i386 "$making/qemu-apt" "$making/tree/usr/local/bin/qemu-i386" || exit 1
    { echo "$WINE32_TREE_RECIPE"
      "$making/tree/usr/local/bin/qemu-i386" --version | head -n 1
      echo "made $(date -u '+%Y-%m-%d %H:%M UTC') in $((SECONDS - start)) s from $archive"
    } >"$making/tree/$WINE32_TREE_MARK"
    mv -T "$making/tree" "$tree" && remove_ours "$making" "$WINE32_MAKING_MARK" || exit 1
    echo "The tree is made: $(du -sh "$tree" | cut -f1) in $((SECONDS - start)) s," \
         "$(sed -n 2p "$tree/$WINE32_TREE_MARK")"
  ) 9>>"$tree.lock"
}

wine32_tree_remove() {
  local tree
  tree=$(wine32_tree_path)
  if [ ! -e "$tree" ] && [ ! -L "$tree" ] && [ ! -e "$tree.making" ] && [ ! -L "$tree.making" ]; then
    echo "No tree at $tree"
    return 0
  fi
  (
    flock 9
    remove_ours "$tree.making" "$WINE32_MAKING_MARK" && remove_ours "$tree" "$WINE32_TREE_MARK"
  ) 9>>"$tree.lock" || return 1
  rm -f "$tree.lock" "$(dirname "$tree")/wine32-tree.log"
  echo "Removed $tree"
}

# in_wine32_tree CMD...: runs CMD in a user, mount, PID and network namespace of its own, as its
# root (the caller's own user outside), where
#   - qemu-i386 of the tree is the binfmt_misc handler for i386 programs (flag F: opened once,
#     so it need not be reachable from where the programs run);
#   - /tmp is a tmpfs shared by CMD and the tree (the X server's socket and cookie, the scratch
#     folders), gone with the run; the tree gets proc, sys, dev and a /run of its own;
#   - the checkout is at its own path in the tree (and under the new /tmp where it lies there);
#   - the loopback interface is up and the machine's own is out of reach, so an X server of the
#     run cannot meet one of the machine's under the same display number.
# CMD is not PID 1 of the namespace (PID 1 ignores every signal it has no handler for); when CMD
# ends, PID 1 ends, and the kernel ends whatever of the run is left (wineserver, X).
# The run holds the tree's lock shared, so that the tree is neither removed nor made again under
# it (both take the lock whole); runs side by side share the tree.
in_wine32_tree() {
  local tree lock
  lock=$(wine32_tree_path).lock
  tree=$(realpath -- "$(wine32_tree_path)") || return 1
  case "$tree" in
    /tmp | /tmp/*) echo "The tree ($tree) cannot lie under /tmp: each run mounts a /tmp of its own" >&2; return 1 ;;
  esac
  (
    if [ -r "$lock" ] && exec 9<"$lock"; then flock -s 9; fi
    unshare --user --map-root-user --mount --pid --net --fork --kill-child --propagation private \
      bash -c 'exec 9<&-; source "$1" && shift && wine32_tree_inside "$@"; exit $?' \
      in-wine32-tree "$MOSSGRAB_ROOT/tools/wine32tree.sh" "$tree" "$MOSSGRAB_ROOT" "$@"
  )
}

# wine32_tree_mount_point TREE PATH: makes the absolute PATH a folder in TREE to mount on, without
# writing into the tree (root's, and shared by every run): the deepest folder of TREE on the way
# to PATH is covered by a tmpfs that shows all that folder holds (each entry bound in, symbolic
# links copied), and the rest of the way is made in that tmpfs. In the run's own mount namespace.
wine32_tree_mount_point() {
  local tree=$1 path=$2 dir name entry shadow
  [ -d "$tree$path" ] && return 0
  dir=$path
  while [ ! -d "$tree$dir" ]; do
    [ -e "$tree$dir" ] || [ -L "$tree$dir" ] && { echo "$tree$dir is in the way of $path" >&2; return 1; }
    dir=$(dirname "$dir")
  done
  shadow=$(mktemp -d) || return 1
  mount -t tmpfs -o mode=755 tmpfs "$shadow" && chmod --reference="$tree$dir" "$shadow" || return 1
  while IFS= read -r -d '' name; do
    entry=$tree$dir/$name
    if [ -L "$entry" ]; then
      cp -P -- "$entry" "$shadow/$name"
    elif [ -d "$entry" ]; then
      mkdir -- "$shadow/$name" && mount --rbind "$entry" "$shadow/$name"
    else
      : >"$shadow/$name" && mount --bind "$entry" "$shadow/$name"
    fi || return 1
  done < <(find "$tree$dir" -mindepth 1 -maxdepth 1 -printf '%f\0')
  mkdir -p -- "$shadow/${path#"$dir"}" && mount --move "$shadow" "$tree$dir" && rmdir "$shadow"
}

# wine32_tree_inside TREE CHECKOUT CMD...: PID 1 of in_wine32_tree's namespace.
wine32_tree_inside() {
  local tree=$1 checkout=$2 handler
  shift 2
  handler=':mossgrab-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  handler+=':\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  handler+=":$tree/usr/local/bin/qemu-i386:F"
  {
    mount -t proc proc /proc &&
      mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
      printf '%s' "$handler" >/proc/sys/fs/binfmt_misc/register &&
      ip link set lo up &&
      mount -t proc proc "$tree/proc" &&
      mount --rbind /sys "$tree/sys" &&
      mount --rbind /dev "$tree/dev" &&
      mount -t tmpfs -o mode=755 tmpfs "$tree/run" &&
      mount -t tmpfs -o mode=1777 tmpfs "$tree/tmp"
  } || { echo "in_wine32_tree: the namespace could not be set up" >&2; return 125; }
  # A checkout under /tmp lands in the tree's new /tmp, and so also where CMD finds it.
  { wine32_tree_mount_point "$tree" "$checkout" && mount --rbind "$checkout" "$tree$checkout"; } ||
    { echo "in_wine32_tree: the checkout could not be bound into the tree" >&2; return 125; }
  mount --rbind "$tree/tmp" /tmp || return 125
  export MOSSGRAB_WINE32_ROOT=$tree
  "$@"
}
