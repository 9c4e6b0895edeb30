# Shell functions shared by ./dev and the scripts under tests/, bench/ and fuzz/. Source it:
#   source "<checkout>/tools/common.sh"
# MOSSGRAB_ROOT is the checkout this file belongs to.
MOSSGRAB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# configure_and_build PRESET DIR [cmake --build options...]
# Configures DIR from the CMake preset the first time (CMakePresets.json is the one place that
# says how each build is set up), then builds it two jobs at a time: the machine is shared.
configure_and_build() {
  local preset=$1 dir=$2
  shift 2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$MOSSGRAB_ROOT" -B "$dir" --preset "$preset" >/dev/null || return 1
  fi
  cmake --build "$dir" -j 2 "$@"
}

# clear_proxy_variables: unsets every proxy variable of platform/proxyvariables.txt, in lower and
# upper case, so that whatever starts from here reaches the network only as it is told to; and
# no_proxy, which would let the browser past a proxy it is given.
clear_proxy_variables() {
  local name
  while read -r name; do
    case $name in '' | '#'*) continue ;; esac
    unset "$name" "${name^^}"
  done <"$MOSSGRAB_ROOT/platform/proxyvariables.txt"
  unset no_proxy NO_PROXY
}

# QtWebEngine refuses to run as root with its sandbox on; only then do we turn it off.
webengine_environment() {
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
}

# The same for the tests, where Chromium must not reach out for anything either.
webengine_test_environment() {
  webengine_environment
  export QTWEBENGINE_CHROMIUM_FLAGS="--disable-background-networking --disable-component-update --disable-gpu"
}

# runs_32bit_programs: whether this machine's kernel starts a 32-bit x86 program. Not every
# kernel does (built or booted without it); Wine's 32-bit loader then fails with "Exec format
# error". The probe is the smallest such program: it only exits. MOSSGRAB_WINDOWS_64_ONLY=1
# answers no, so that the 64-bit path can be tried on any machine.
runs_32bit_programs() {
  [ "${MOSSGRAB_WINDOWS_64_ONLY:-0}" = 1 ] && return 1
  local dir status
  dir=$(mktemp -d)
  printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' >"$dir/probe.s"
  as --32 -o "$dir/probe.o" "$dir/probe.s" 2>/dev/null &&
    ld -m elf_i386 -o "$dir/probe" "$dir/probe.o" 2>/dev/null &&
    "$dir/probe" 2>/dev/null
  status=$?
  rm -rf "$dir"
  return $status
}

# debian_archive_address: the address of the Debian archive this machine's apt takes its
# packages from (the entry for the machine's own release, not its security archive), read from
# /etc/apt/sources.list and sources.list.d, in either format. No package host is written into
# the project: the private apt states of tools/ and the tree use this one.
debian_archive_address() {
  local codename files=() f address
  codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || { echo "this machine has no apt sources" >&2; return 1; }
  # Prints "suite address" for each enabled "deb" entry; the caller picks.
  address=$(awk '
    function entry(types, uris, suites,   n, u, m, s, i, j) {
      if (types !~ /(^| )deb( |$)/) return
      n = split(uris, u, " "); m = split(suites, s, " ")
      for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print s[j], u[i]
    }
    FNR == 1 { if (stanza) entry(types, uris, suites); stanza = 0; types = uris = suites = ""; enabled = 1 }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*#/) next
      if ($0 ~ /^[ \t]*$/) { if (stanza && enabled) entry(types, uris, suites); stanza = 0; types = uris = suites = ""; enabled = 1; next }
      if ($0 ~ /^[ \t]/) next
      stanza = 1
      field = tolower($1); sub(/:$/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "enabled" && tolower(value) == "no") enabled = 0
      next
    }
    {
      line = $0; sub(/#.*/, "", line); gsub(/\[[^]]*\]/, "", line)
      n = split(line, w, " ")
      if (n >= 3 && w[1] == "deb") print w[3], w[2]
    }
    END { if (stanza && enabled) entry(types, uris, suites) }
  ' "${files[@]}" | awk -v want="$codename" '
    $2 !~ /^(https?|ftp|file):/ { next }
    $1 == want && !found { found = $2 }
    $1 !~ /[-\/]/ && $2 !~ /security/ && !other { other = $2 }
    END { print (found != "" ? found : other) }')
  address=${address%/}
  [ -n "$address" ] || { echo "no Debian archive among this machine's apt sources" >&2; return 1; }
  echo "$address"
}

# windows_httplib_header DIR: prints the path of cpp-httplib's single header, fetched once into
# DIR. Debian packages the library split into a header and a Linux shared library; the Windows
# test servers need the header that holds it all, which is in Debian's source package. The
# download goes through apt with a private list of Debian's source archive, at the address the
# machine's apt takes its packages from (checked against Debian's keys as any apt download), so
# the machine's own apt setting stays as it is.
windows_httplib_header() {
  local dir=$1 header
  header=$(find "$dir" -path '*cpp-httplib*/httplib.h' -print -quit 2>/dev/null)
  if [ -z "$header" ]; then
    local apt_options archive
    archive=$(debian_archive_address) || return 1
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
    echo "deb-src $archive bookworm main" >"$dir/sources.list"
    apt_options=(-q -o "Dir::Etc::sourcelist=$dir/sources.list" -o Dir::Etc::sourceparts=-
                 -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache" -o Debug::NoLocking=1)
    (cd "$dir" && apt-get "${apt_options[@]}" update >/dev/null &&
       apt-get "${apt_options[@]}" source --download-only cpp-httplib >/dev/null 2>&1 &&
       mkdir -p source && tar -xf cpp-httplib_*.orig.tar.* -C source) || return 1
    header=$(find "$dir" -path '*cpp-httplib*/httplib.h' -print -quit)
  fi
  [ -n "$header" ] && echo "$header"
}

# The 32-bit Windows runs where the kernel cannot start 32-bit programs.
source "$MOSSGRAB_ROOT/tools/wine32tree.sh"
