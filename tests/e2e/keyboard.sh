#!/usr/bin/env bash
# The keyboard alone: a port typed into the port box is kept as typed (an
# exact port table refuses "com3"), and Enter presses the focused button, in
# the main window and in the call window.
. "$(dirname "$0")/lib.sh"

# The port box comes three places before Dial in the tab order (port box,
# mobile box, weekend box, then Dial again).
TO_PORT=(shift+Tab shift+Tab shift+Tab)
TO_DIAL=(Tab Tab Tab)

# A program folder whose settings name COM1, the modem on COM3, the program
# started.
start_on_com1() {
    make_program_folder --book 'Name,Number\r\nAlice,555\r\n' --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' \
        --settings '\r\nNTL\r\nF\r\nCOM1\r\n'
    start_modem
    start_tellaro
}

# Types a port into the port box and goes back to Dial.
type_port() {
    local main=$1 text=$2
    press "$main" "${TO_PORT[@]}" ctrl+a BackSpace
    type_text "$main" "$text"
    press "$main" "${TO_DIAL[@]}"
}

case_port_as_typed() {
    start_on_com1
    local main
    main=$(wait_window Tellaro)
    type_port "$main" com3
    expect_dial_refused --key Return "on com3"
    close_program
    expect_file "$PROGRAM_DIR/settings.dat" "\\r\\nNTL\\r\\nF\\r\\ncom3\\r\\n"
}

case_enter_presses_the_focused_button() {
    start_on_com1
    local main call
    main=$(wait_window Tellaro)
    type_port "$main" COM3
    call=$(dial_and_pick_up --key KP_Enter --modem-receives "ATDT555\\r\\n" "$main")
    expect_modem "ATDT555\\r\\nATH\\r\\n"
    # Counting: Start Timer is disabled, the focus is on Stop Timer & Return.
    finish_call --key Return "$call"
    [ -f "$PROGRAM_DIR/Log.txt" ] || fail "Enter on Stop Timer & Return logged nothing"
    close_program
    expect_file "$PROGRAM_DIR/settings.dat" "\\r\\nNTL\\r\\nF\\r\\nCOM3\\r\\n"
}

run_case "$@"
