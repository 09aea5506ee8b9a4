#!/usr/bin/env bash
# The journal "calls.csv" the real program writes, one record per call that
# reached a line, read back by Python's csv module (expect_journal): calls
# on the pseudo-terminal modem ("COM3"), on a port whose device is missing,
# through the carrier in a comma-decimal region (a German desktop), and
# handed to a throwaway phone app (answered, stopped before Start Timer, and
# ended by closing the program during the call), to entries whose name
# holds a comma, quotes and a formula's start. "Log.txt" gets the priced
# calls only. (sip_call.sh and modem_manager.sh check the journal of their
# lines.)
. "$(dirname "$0")/lib.sh"

# Minimum charges make the costs 0.500 (the normal line) and 0,125 (the
# carrier, written the German way) whatever the calls last.
#   make_journal_folder BOOK-CSV
make_journal_folder() {
    make_program_folder --book "$1" --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n12,5\r\n'
}

#   settings CARRIER-BOX PORT
settings() {
    printf '9090\r\nCheapCall\r\n%s\r\n%s\r\n' "$1" "$2" >"$PROGRAM_DIR/settings.dat"
}

SMITH='Smith, Ann "the boss" \| 0190 5678'

# The modem on COM3; a port whose device is missing (the dial fails, the call
# window is the user's stopwatch, the call reached no far end); the carrier
# on a German desktop, whose cost the journal still writes with a point.
case_modem() {
    make_journal_folder 'Name,Number\r\n"Smith, Ann ""the boss""",0190 5678\r\n'
    start_modem COM3
    ln -s /nonexistent/tty "$PROGRAM_DIR/COM4"

    settings F COM3
    start_tellaro
    modem_call "$(wait_window Tellaro)"
    close_program

    settings F COM4
    start_tellaro
    local main box
    main=$(wait_window Tellaro)
    press "$main" space
    box=$(wait_window Error)
    press "$box" Return
    finish_call "$(wait_window Response)"
    close_program

    settings T COM3
    start_tellaro LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
    modem_call "$(wait_window Tellaro)"
    close_program

    expect_journal \
        "[0-9]+ \\| $SMITH \\| 0190 5678 \\| COM3 \\|  \\|  \\| rates\\.dat \\| 0\\.500 \\| answered" \
        "[0-9]+ \\| $SMITH \\| 0190 5678 \\| COM4 \\|  \\|  \\| rates\\.dat \\| 0\\.[0-9]{3} \\| failed" \
        "[0-9]+ \\| $SMITH \\| 90900190 5678 \\| COM3 \\| CheapCall \\|  \\| rates2\\.dat \\| 0\\.125 \\| answered"
    [ "$(grep -c , "$PROGRAM_DIR/Log.txt")" = 4 ] || fail "not three calls logged: $(cat "$PROGRAM_DIR/Log.txt")"
}

# "Phone app", handed to a throwaway phone app in a desktop of its own (as
# phone_app.sh makes it), to an entry whose name starts like a formula:
# answered, stopped before Start Timer, and ended by closing the program
# while its call window was shown (the hidden main window asked to close, as
# a desktop's log-out does): no log line, a journal record all the same.
case_phone_app() {
    command -v xdg-open >/dev/null || fail "xdg-open is missing (Debian package xdg-utils)"
    make_journal_folder "Name,Number\\r\\n'=SUM(A1),+44 20 7946 0958\\r\\n"
    settings F "Phone app"
    local desktop=$PROGRAM_DIR/.desktop
    export HOME=$desktop/home XDG_CONFIG_HOME=$desktop/config XDG_CONFIG_DIRS=$desktop/etc
    export XDG_DATA_HOME=$desktop/data XDG_DATA_DIRS=$desktop/share
    unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS"
    printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$desktop/handed" >"$desktop/phone-app"
    chmod +x "$desktop/phone-app"
    printf '[Desktop Entry]\nType=Application\nName=Test phone\nExec=%s %%u\nMimeType=x-scheme-handler/tel;\nNoDisplay=true\n' \
        "$desktop/phone-app" >"$XDG_DATA_HOME/applications/tellaro-test-phone.desktop"
    printf '[Default Applications]\nx-scheme-handler/tel=tellaro-test-phone.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"

    start_tellaro
    local main call box
    main=$(wait_window Tellaro)
    press "$main" space
    call=$(wait_window Response)
    click_at "$call" $START_BTN_X $START_BTN_Y
    finish_call "$call"

    main=$(wait_window Tellaro)
    press "$main" space
    call=$(wait_window Response)
    click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    box=$(wait_window "Tellaro\\+")
    press "$box" Return
    wait_no_window "$CALL_WINDOW"

    main=$(wait_window Tellaro)
    press "$main" space
    wait_window Response >/dev/null
    close_window "$main"
    wait_exit

    local formula="'=SUM\\(A1\\) \\| '\\+44 20 7946 0958 \\| '\\+44 20 7946 0958 \\| Phone app \\|  \\|  \\| rates\\.dat"
    expect_journal \
        "[1-9][0-9]* \\| $formula \\| 0\\.500 \\| answered" \
        "0 \\| $formula \\| 0\\.000 \\| cancelled" \
        "0 \\| $formula \\| 0\\.000 \\| cancelled"
    [ "$(grep -c , "$PROGRAM_DIR/Log.txt")" = 2 ] || fail "not one call logged: $(cat "$PROGRAM_DIR/Log.txt")"
}

run_case "$@"
