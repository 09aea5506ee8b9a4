#!/usr/bin/env bash
# Tellaro as a screen reader meets it: the program on a private session bus
# with its own accessibility bus (the AT-SPI bus launcher), read and driven
# through AT-SPI alone. The main window's controls are listed with their
# names and roles; Dial, the pick-up box's OK, the call window's Stop Timer &
# Return and the cost box's OK are pressed through their accessible action,
# and the pseudo-terminal modem on "COM3" receives the dial command.
. "$(dirname "$0")/lib.sh"

case_call_through_a_screen_reader() {
    start_accessibility_bus
    make_program_folder --book 'Name,Number\r\nAlice,111\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n70\r\n' \
        --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
    start_modem

    start_tellaro
    wait_window Tellaro >/dev/null
    atspi list || fail "the main window's controls are not all named"

    atspi press Dial || fail "Dial cannot be pressed through AT-SPI"
    wait_window Information >/dev/null
    expect_modem "ATDT111\\r\\n"
    atspi press OK || fail "the pick-up box's OK cannot be pressed through AT-SPI"
    wait_window Response >/dev/null
    local count
    count=$(atspi describe "Call time")
    [[ "$count" =~ ^0:00:[0-9][0-9]$ ]] || fail "the call window's count reads '$count', not as one time"
    atspi press "Stop Timer & Return" || fail "Stop Timer & Return cannot be pressed"
    wait_window "Tellaro\\+" >/dev/null
    atspi press OK || fail "the cost box's OK cannot be pressed through AT-SPI"
    wait_no_window Response
    expect_modem "ATDT111\\r\\nATH\\r\\n"
    grep -q '^111,Alice,0.500,' "$PROGRAM_DIR/Log.txt" || fail "the call was not logged"
    close_program
}

run_case "$@"
