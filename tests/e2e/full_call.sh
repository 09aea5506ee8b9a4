#!/usr/bin/env bash
# A whole call with the real program: a phone book made by the phone-book
# tool, tariffs and settings, and a pseudo-terminal linked as "COM3" standing
# in for the modem. On the normal line and through the carrier.
. "$(dirname "$0")/lib.sh"

#   one_call CARRIER-BOX NUMBER DIALLED
one_call() {
    local carrier=$1 number=$2 dialled=$3
    # A minimum charge of 50 makes the cost 0.500 whatever the call lasts.
    make_program_folder --book "Name,Number\\r\\nAlice Example,$number\\r\\n" \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n50\r\n' \
        --settings "9090\\r\\nCheapCall\\r\\n$carrier\\r\\nCOM3\\r\\n"
    start_modem
    start_tellaro
    # The dial command goes out while the pick-up box asks to pick up, the
    # hang-up once it is answered.
    local call
    call=$(dial_and_pick_up --modem-receives "ATDT${dialled}\\r\\n" "$(wait_window Tellaro)")
    expect_modem "ATDT${dialled}\\r\\nATH\\r\\n"
    finish_call "$call"
    expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y \
        "Number,Name,Cost,Date\\r\\n${dialled},Alice Example,0.500,@DATE@\\r\\n"
    close_program
    expect_file "$PROGRAM_DIR/settings.dat" "9090\\r\\nCheapCall\\r\\n${carrier}\\r\\nCOM3\\r\\n"
}

case_direct() {
    one_call F 01234567 01234567
}

case_carrier() {
    one_call T 5678 90905678
}

run_case "$@"
