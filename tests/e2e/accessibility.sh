#!/usr/bin/env bash
# Tellaro as a screen reader meets it: the program on a private session bus
# with its own accessibility bus (the AT-SPI bus launcher), read and driven
# through AT-SPI alone. The main window's controls are listed with their
# names and roles; Dial, the pick-up box's OK, the call window's Stop Timer &
# Return and the cost box's OK are pressed through their accessible action,
# and the pseudo-terminal modem on "COM3" receives the dial command.
. "$(dirname "$0")/lib.sh"

PYTHON=/usr/bin/python3
ATSPI=$E2E_DIR/atspi_controls.py
LAUNCHER=/usr/libexec/at-spi-bus-launcher
[ -x "$LAUNCHER" ] || fail "$LAUNCHER is missing (Debian: at-spi2-core)"

a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

# A private session bus and the accessibility bus on it.
start_accessibility_bus() {
    local bus_dir
    bus_dir=$(mktemp -d /tmp/tellaro-e2e-bus.XXXXXX)
    cleanup_steps+=("rm -rf '$bus_dir'")
    dbus-daemon --session --fork --address="unix:path=$bus_dir/bus" --print-pid=3 3>"$bus_dir/pid"
    cleanup_steps+=("kill \$(cat '$bus_dir/pid')")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_dir/bus"
    # The launcher starts the accessibility bus and its registry, and stops
    # them when it ends.
    setsid "$LAUNCHER" --launch-immediately >"$bus_dir/launcher.log" 2>&1 &
    cleanup_steps+=("kill -- -$! 2>/dev/null")
    wait_until 10 "the accessibility bus did not start" a11y_bus_up
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

case_call_through_a_screen_reader() {
    start_accessibility_bus
    make_program_folder --book 'Name,Number\r\nAlice,111\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n70\r\n' \
        --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
    start_modem

    start_tellaro
    wait_window Tellaro >/dev/null
    "$PYTHON" "$ATSPI" "$TELLARO_PID" list || fail "the main window's controls are not all named"

    "$PYTHON" "$ATSPI" "$TELLARO_PID" press Dial || fail "Dial cannot be pressed through AT-SPI"
    wait_window Information >/dev/null
    expect_modem "ATDT111\\r\\n"
    "$PYTHON" "$ATSPI" "$TELLARO_PID" press OK || fail "the pick-up box's OK cannot be pressed through AT-SPI"
    wait_window Response >/dev/null
    local count
    count=$("$PYTHON" "$ATSPI" "$TELLARO_PID" describe "Call time")
    [[ "$count" =~ ^0:00:[0-9][0-9]$ ]] || fail "the call window's count reads '$count', not as one time"
    "$PYTHON" "$ATSPI" "$TELLARO_PID" press "Stop Timer & Return" || fail "Stop Timer & Return cannot be pressed"
    wait_window "Tellaro\\+" >/dev/null
    "$PYTHON" "$ATSPI" "$TELLARO_PID" press OK || fail "the cost box's OK cannot be pressed through AT-SPI"
    wait_no_window Response
    expect_modem "ATDT111\\r\\nATH\\r\\n"
    grep -q '^111,Alice,0.500,' "$PROGRAM_DIR/Log.txt" || fail "the call was not logged"
    close_program
}

run_case "$@"
