#!/usr/bin/env bash
# Two copies of the program started on one program folder (a double start):
# a call is started in the first, then one in the second; the second is
# finished first. "Log.txt" must hold both calls, each line as its copy wrote
# it, and the two copies share one pseudo-terminal modem.
. "$(dirname "$0")/lib.sh"

case_both_calls_logged() {
    make_program_folder --book 'Name,Number\r\nAlice,111\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n70\r\n' \
        --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
    # An earlier call, written by an earlier run.
    printf 'Number,Name,Cost,Date\r\n000,Earlier,0.100,1/1/26\r\n' >"$PROGRAM_DIR/Log.txt"
    start_modem

    start_tellaro
    local first=$TELLARO_PID first_call
    first_call=$(dial_and_pick_up --pid "$first" "$(wait_window Tellaro "$first")")

    # The second copy dials through the carrier, so that its line differs:
    # the carrier box follows Dial in the tab order and Space sets it.
    start_tellaro
    local second=$TELLARO_PID second_main second_call
    second_main=$(wait_window Tellaro "$second")
    press "$second_main" Tab space shift+Tab
    second_call=$(dial_and_pick_up --pid "$second" "$second_main")
    expect_modem "ATDT111\\r\\nATH\\r\\nATDT9090111\\r\\nATH\\r\\n"

    # Enter on Stop Timer & Return, which has the focus while the count runs.
    finish_call --key Return --pid "$second" "$second_call"
    expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y \
        "Number,Name,Cost,Date\\r\\n000,Earlier,0.100,1/1/26\\r\\n9090111,Alice,0.700,@DATE@\\r\\n"
    finish_call --key Return --pid "$first" "$first_call"
    expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y \
        "Number,Name,Cost,Date\\r\\n000,Earlier,0.100,1/1/26\\r\\n9090111,Alice,0.700,@DATE@\\r\\n111,Alice,0.500,@DATE@\\r\\n"

    close_program "$second"
    close_program "$first"
}

run_case "$@"
