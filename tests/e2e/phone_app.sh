#!/usr/bin/env bash
# Calls handed to the desktop's phone app, with the real program and the real
# desktop tools (xdg-open, xdg-mime): a throwaway phone app, a script that
# writes each tel: URI it is handed into a file, is registered as the tel:
# handler in temporary XDG folders, so nothing of the machine's own desktop is
# read or changed. A pseudo-terminal linked as "COM3" shows that no serial
# port is touched.
. "$(dirname "$0")/lib.sh"

command -v xdg-open >/dev/null || fail "xdg-open is missing (Debian package xdg-utils)"

# The program folder with the modem, and a desktop of its own: the user's and
# the system's folders all in the program folder, no desktop environment
# named, no browser to fall back to. The phone app appends what it is handed
# to $HANDED.
#   make_desktop PORT
make_desktop() {
    # A minimum charge of 50 makes the cost 0.500 whatever the call lasts.
    make_program_folder --book 'Name,Number\r\nAlice Example,0190 5678\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n50\r\n' \
        --settings "9090\\r\\nCheapCall\\r\\nF\\r\\n$1\\r\\n"
    start_modem
    DESKTOP=$PROGRAM_DIR/.desktop
    export HOME=$DESKTOP/home
    export XDG_CONFIG_HOME=$DESKTOP/config XDG_CONFIG_DIRS=$DESKTOP/etc
    export XDG_DATA_HOME=$DESKTOP/data XDG_DATA_DIRS=$DESKTOP/share
    unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS"
    HANDED=$DESKTOP/handed
    : >"$HANDED"
}

# Makes the throwaway phone app the desktop's tel: handler.
register_phone_app() {
    cat >"$DESKTOP/phone-app" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>'$HANDED'
SCRIPT
    chmod +x "$DESKTOP/phone-app"
    printf '[Desktop Entry]\nType=Application\nName=Test phone\nExec=%s %%u\nMimeType=x-scheme-handler/tel;\nNoDisplay=true\n' \
        "$DESKTOP/phone-app" >"$XDG_DATA_HOME/applications/tellaro-test-phone.desktop"
    printf '[Default Applications]\nx-scheme-handler/tel=tellaro-test-phone.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
    [ "$(xdg-mime query default x-scheme-handler/tel)" = tellaro-test-phone.desktop ] ||
        fail "the desktop does not name the test phone app as the tel: handler"
}

LOGGED_CALL='0190 5678,Alice Example,0.500,@DATE@\r\n'

# "Phone app" chosen from the port box's list: Dial hands the number over,
# the count waits for Start Timer, and the choice is kept.
case_chosen_from_the_port_box() {
    make_desktop COM3
    register_phone_app
    start_tellaro
    local main call
    main=$(wait_window Tellaro)
    # The port box is three places before Dial in the tab order; Down moves
    # through its list, and "Phone app" is two items below COM3 (the lines
    # follow it).
    press "$main" shift+Tab shift+Tab shift+Tab Down Down
    press "$main" Tab Tab Tab space
    call=$(wait_window Response)
    wait_file "$HANDED" "tel:0190%205678\\n"
    expect_modem_silent
    [ ! -f "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged before it was finished"
    # The count waits for the answer: Start Timer, then Stop Timer & Return.
    click_at "$call" $START_BTN_X $START_BTN_Y
    finish_call "$call"
    expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y "Number,Name,Cost,Date\\r\\n$LOGGED_CALL"
    close_program
    expect_file "$PROGRAM_DIR/settings.dat" "9090\\r\\nCheapCall\\r\\nF\\r\\nPhone app\\r\\n"
}

# A start with "Phone app" in the settings: Dial hands over at once. Stop
# Timer & Return without Start Timer: no call was counted, so none is
# logged; a box says so where the cost would be.
case_kept_in_the_settings() {
    make_desktop "Phone app"
    register_phone_app
    start_tellaro
    local call
    call=$(dial_and_hand_over)
    finish_call "$call"
    [ ! -e "$PROGRAM_DIR/Log.txt" ] || fail "a call never counted was logged: $(cat "$PROGRAM_DIR/Log.txt")"
    expect_modem_silent
    close_program
}

# Presses Dial (the focus starts on it) and waits for the hand-over; prints
# the call window's id.
dial_and_hand_over() {
    press "$(wait_window Tellaro)" space
    local call
    call=$(wait_window Response)
    wait_file "$HANDED" "tel:0190%205678\\n"
    echo "$call"
}

# No program takes tel: links: the main window says so and stays; nothing is
# handed over, nothing logged, no serial port touched.
case_no_phone_app() {
    make_desktop "Phone app"
    [ -z "$(xdg-mime query default x-scheme-handler/tel)" ] || fail "a tel: handler is registered"
    start_tellaro
    expect_dial_refused "without a phone app"
    [ ! -s "$HANDED" ] || fail "a call was handed over: $(cat "$HANDED")"
    close_program
}

run_case "$@"
