#!/usr/bin/env bash
# Calls logged by the real program in a comma-decimal region (a German
# desktop), read back by the call-log tool with the costs the program
# logged: with the region's form given as options, and with the machine's
# own German locale. The tool lies beside the program, as installed, and
# finds the log by itself.
. "$(dirname "$0")/lib.sh"

EXPECTED_CSV="Number,Name,Cost,Date\\r\\n01234567,\"M\\xc3\\xbcller, J\\xc3\\xbcrgen\",0.125,@DATE@\\r\\n909001234567,\"M\\xc3\\xbcller, J\\xc3\\xbcrgen\",2.500,@DATE@\\r\\n"

# Two calls through the window, on the normal line and through the carrier,
# as a German desktop's user starts the program (the window library takes
# its regional settings from LANG and LC_ALL). Minimum charges in the
# region's own form make the costs 0,125 and 2,500 whatever the calls last.
log_two_calls() {
    make_program_folder --book 'Name,Number\r\n"M\xc3\xbcller, J\xc3\xbcrgen",01234567\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n12,5\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n250\r\n'
    cp "$TELLARO_LOG" "$PROGRAM_DIR/tellaro-log"
    start_modem
    local carrier
    for carrier in F T; do
        printf '9090\r\nCheapCall\r\n%s\r\nCOM3\r\n' "$carrier" >"$PROGRAM_DIR/settings.dat"
        start_tellaro LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
        modem_call "$(wait_window Tellaro)"
        close_program
    done
    expect_dated_file "$PROGRAM_DIR/Log.txt" %d.%m.%y \
        "Number,Name,Cost,Date\\r\\n01234567,M\\xfcller, J\\xfcrgen,0,125,@DATE@\\r\\n909001234567,M\\xfcller, J\\xfcrgen,2,500,@DATE@\\r\\n"
}

# The region's form given as options, the log found beside the tool.
case_read_with_options() {
    log_two_calls
    (cd / && env LC_ALL=C "$PROGRAM_DIR/tellaro-log" export --csv --decimal , --date-format dd.MM.yy) \
        >"$PROGRAM_DIR/.export.csv" || fail "the tool could not read the program's log"
    expect_dated_file "$PROGRAM_DIR/.export.csv" %F "$EXPECTED_CSV"
    (cd / && env LC_ALL=C "$PROGRAM_DIR/tellaro-log" summary --decimal , --date-format dd.MM.yy) \
        >"$PROGRAM_DIR/.summary.txt" || fail "the tool could not summarise the program's log"
    grep -q '^Total cost: 2,625$' "$PROGRAM_DIR/.summary.txt" || fail "wrong total: $(cat "$PROGRAM_DIR/.summary.txt")"
}

# The machine's own German locale, made for the test from the locale sources.
case_read_in_the_machine_locale() {
    local locales
    locales=$(mktemp -d /tmp/tellaro-e2e-locale.XXXXXX)
    cleanup_steps+=("rm -rf '$locales'")
    command -v localedef >/dev/null || skip "no localedef here (Debian package locales)"
    localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" >/dev/null 2>&1 ||
        skip "no German locale can be made here from the locale sources"
    log_two_calls
    (cd / && env LOCPATH="$locales" LC_ALL=de_DE.UTF-8 "$PROGRAM_DIR/tellaro-log" export --csv) \
        >"$PROGRAM_DIR/.export.csv" || fail "the tool could not read the program's log in the German locale"
    expect_dated_file "$PROGRAM_DIR/.export.csv" %F "$EXPECTED_CSV"
}

run_case "$@"
