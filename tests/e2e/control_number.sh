#!/usr/bin/env bash
# A phone book made elsewhere whose number hides a second modem command
# behind a carriage return ("0123\rATS0=1"): the real program refuses to dial
# it and nothing reaches the modem.
. "$(dirname "$0")/lib.sh"

case_refused() {
    make_program_folder --book 'Name,Number\r\nEve,0123XATS0=1\r\n' --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' \
        --settings '\r\nNTL\r\nF\r\nCOM3\r\n'
    # Tellaro stores no control character itself: the table is changed behind its back.
    perl -pi -e 's/0123XATS0=1/0123\rATS0=1/' "$PROGRAM_DIR/VQ.DB"
    start_modem

    start_tellaro
    expect_dial_refused --key Return "for a number with a carriage return"
    close_program
}

run_case "$@"
