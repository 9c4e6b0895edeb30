# The set-up the native program's desktop scripts share (native_desktop.sh, soak.sh), sourced
# with ROOT set, inside a private X server and with WINEPREFIX set: Wine's settings, a scratch
# folder that goes at exit with everything started here, the wintool helpers, and
# start_desktop, which brings up the window manager, the offline service as the registry's
# proxy and a folder for the program.
# The 64-bit program under Wine's 64-bit loader, unless native.sh names another program, its
# loader, server and prefix kind, and the folder of helpers built for that Wine.
WINE=${MOSSGRAB_WINE:-/usr/lib/wine/wine64}
WINESERVER=${MOSSGRAB_WINESERVER:-/usr/lib/wine/wineserver}
HELPERS=${MOSSGRAB_DESKTOP_HELPERS:-$ROOT/build-win32-64}
WINTOOL=$HELPERS/wintool.exe
PROGRAM=${MOSSGRAB_PROGRAM:-$ROOT/build-win32-64/mossgrab.exe}
export WINEARCH=${MOSSGRAB_WINEARCH:-win64} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

scratch=$(mktemp -d)
service_pid="" stall_pid="" wm_pid=""
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  [ -n "$stall_pid" ] && kill "$stall_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

winpath() { echo "Z:${1//\//\\}"; }

# wt COMMAND...: runs wintool; its answer is in $scratch/wt.txt.
# (Its lines end in CR LF, as Windows writes text; the CRs go.)
wt() {
  local status=0
  "$WINE" "$WINTOOL" "$(winpath "$scratch/wt.txt")" "$@" >>"$scratch/wine.log" 2>&1 || status=$?
  sed -i 's/\r$//' "$scratch/wt.txt" 2>/dev/null
  return $status
}
list() { wt list; cp "$scratch/wt.txt" "$scratch/list.txt"; }

# wait_for SECONDS COMMAND...: retries until the command succeeds.
wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 2; i++)); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}

# start_desktop: openbox with its own key bindings off (Alt+Space and Alt+F4 are the program's
# to answer), the offline service logging what it is asked for, on $port and set as the proxy
# in Wine's registry, and the program copied into $scratch/app.
start_desktop() {
  cat >"$scratch/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard></openbox_config>
XML
  openbox --config-file "$scratch/openbox.xml" >"$scratch/openbox.log" 2>&1 &
  wm_pid=$!
  "$ROOT/build/tests/mossgrab-sample-service" --log "$scratch/service.log" >"$scratch/service.out" 2>&1 &
  service_pid=$!
  wait_for 10 grep -q '^port ' "$scratch/service.out"
  port=$(awk '/^port /{print $2}' "$scratch/service.out")
  timeout 300 "$WINE" wineboot -u >>"$scratch/wine.log" 2>&1
  # No crash debugger (nocrashdebugger.reg says why): a crashing program ends, and the case
  # waiting for it says what it did not see.
  timeout 120 "$WINE" regedit /S "$(winpath "$ROOT/tests/windows/nocrashdebugger.reg")" >>"$scratch/wine.log" 2>&1 ||
    echo "the crash debugger could not be turned off in $WINEPREFIX" >&2
  wt proxy "127.0.0.1:$port"
  mkdir -p "$scratch/app"
  cp "$PROGRAM" "$scratch/app/"
}
