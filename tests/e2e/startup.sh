#!/usr/bin/env bash
# Start-up of the real program: it looks for its files in its own folder,
# whatever the working folder, and refuses to run without its phone book.
. "$(dirname "$0")/lib.sh"

# Without a phone book: the message, and the program ends after OK.
case_no_phone_book() {
    make_program_folder
    start_tellaro
    press "$(wait_window "Tellaro\\+")" Return
    wait_exit
    [ ! -e "$PROGRAM_DIR/settings.dat" ] || fail "settings were written by a program that did not start"
}

# With a phone book and settings in the program folder (the working folder
# is another): the window opens, and closing it saves the settings it loaded.
case_settings_kept() {
    make_program_folder --settings '42\r\nMy carrier\r\nF\r\nCOM2\r\n'
    "$TELLARO_PHONEBOOK" create "$PROGRAM_DIR" >/dev/null
    start_tellaro
    close_program
    expect_file "$PROGRAM_DIR/settings.dat" '42\r\nMy carrier\r\nF\r\nCOM2\r\n'
}

run_case "$@"
