# The accessibility bus for a desktop test, as a screen reader's session has it. Source it
# first thing in a test, before lib.sh: it runs the test again inside a private D-Bus session.
#   source a11y.sh "$0" "$@"
if [ -z "${MOSSGRAB_A11Y_SESSION:-}" ]; then
  MOSSGRAB_A11Y_SESSION=1 exec dbus-run-session -- bash "$@"
fi

A11Y_DIR=$(dirname "${BASH_SOURCE[0]}")
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# After start_display: the bus that carries what the program tells a screen reader.
start_accessibility() {
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/a11y.log" 2>&1 &
  PIDS+=($!)
  wait_for 20 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress ||
    fail "the accessibility bus did not start"
}

# The whole set-up of an accessibility test: display, bus, sample service, program.
start_with_accessibility() {
  start_display
  start_accessibility
  start_service
  start_program
}

# a11y COMMAND...: see a11y.py.
a11y() { /usr/bin/python3 "$A11Y_DIR/a11y.py" "$@"; }
