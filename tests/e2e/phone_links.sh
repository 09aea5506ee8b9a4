#!/usr/bin/env bash
# A phone link opened while Tellaro runs: a second start with the link hands
# it to the running copy and ends; the running copy shows the matching entry,
# which Dial sends to the pseudo-terminal modem on "COM3". A number the book
# does not hold becomes a new record, which Cancel drops: the table on disk
# stays as it was. A link that is no phone link is answered by the second
# start with a message, and the running copy is left alone.
. "$(dirname "$0")/lib.sh"

# The navigator's Cancel button, in the main window (the ninth of ten
# 50-pixel buttons from x=104).
CANCEL_X=529
CANCEL_Y=28
# Refresh, the tenth: it would post a record still open.
REFRESH_X=579

# The program folder with its modem, and the running copy; prints nothing.
start_running_copy() {
    private_runtime_folder
    make_program_folder --book 'Name,Number\r\nAlice,111\r\nBob,+44 20 7946 0958\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n70\r\n' \
        --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
    start_modem
    start_tellaro
    wait_window Tellaro >/dev/null
}

# Starts a second copy with a link, which must end by itself, without a
# window of its own; TELLARO_PID stays the running copy's.
open_link() {
    local running=$TELLARO_PID
    start_tellaro -- "$1"
    local second=$TELLARO_PID
    TELLARO_PID=$running
    wait_exit "$second"
}

# The entry's number as the book holds it goes to the modem: the link chose
# the entry, not a number of its own.
case_entry_of_the_book() {
    start_running_copy
    open_link "tel:+44-20-7946-0958"
    local main
    main=$(wait_window Tellaro)
    [ "$(windows_titled Tellaro | wc -l)" = 1 ] || fail "a second main window is shown"
    modem_call "$main"
    expect_modem "ATDT+44 20 7946 0958\\r\\nATH\\r\\n"
    close_program
}

# A number the book does not hold: a new record that Dial dials and Cancel
# drops.
case_new_record_cancelled() {
    start_running_copy
    cp "$PROGRAM_DIR/VQ.DB" "$PROGRAM_DIR/.VQ.DB.before"
    cp "$PROGRAM_DIR/VQ.PX" "$PROGRAM_DIR/.VQ.PX.before"
    open_link "callto:+1 212 555 0100"
    local main
    main=$(wait_window Tellaro)
    modem_call "$main"
    expect_modem "ATDT+12125550100\\r\\nATH\\r\\n"
    click_at "$main" $CANCEL_X $CANCEL_Y
    click_at "$main" $REFRESH_X $CANCEL_Y
    wait_idle "$main"
    cmp -s "$PROGRAM_DIR/VQ.DB" "$PROGRAM_DIR/.VQ.DB.before" || fail "the cancelled record changed VQ.DB"
    close_program
    cmp -s "$PROGRAM_DIR/VQ.DB" "$PROGRAM_DIR/.VQ.DB.before" || fail "the cancelled record changed VQ.DB"
    cmp -s "$PROGRAM_DIR/VQ.PX" "$PROGRAM_DIR/.VQ.PX.before" || fail "the cancelled record changed VQ.PX"
}

# No phone link: the second start says so and ends; the running copy does
# nothing.
case_not_a_phone_link() {
    start_running_copy
    local running=$TELLARO_PID
    start_tellaro -- "https://example.com/"
    local refused=$TELLARO_PID
    press "$(wait_window "Tellaro\\+" "$refused")" Return
    wait_exit "$refused"
    no_window "Tellaro\\+" "$running" || fail "the running copy shows a box"
    close_program "$running"
    expect_modem_silent
}

run_case "$@"
