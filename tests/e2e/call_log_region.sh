# Calls logged by the real program in a comma-decimal region (a German
# desktop), read back by the call-log tool with the costs the program
# logged: with the region's form given as options, and with the machine's
# own German locale when one can be made here. The tool lies beside the
# program, as installed, and finds the log by itself.
. "$(dirname "$0")/lib.sh"

# Window-relative places of the buttons clicked below.
RETURN_BTN_X=124
RETURN_BTN_Y=116

# One call through the window: dial the first entry, pick up, stop the count.
one_call() {
    local carrier=$1
    printf '9090\r\nCheapCall\r\n%s\r\nCOM3\r\n' "$carrier" >"$PROGRAM_DIR/settings.dat"
    # As a German desktop's user starts it (the window library takes its
    # regional settings from these variables).
    start_tellaro LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
    local main pickup call cost
    main=$(wait_window Tellaro)
    sleep 0.5
    press "$main" space
    pickup=$(wait_window Information)
    sleep 0.3
    press "$pickup" Return
    call=$(wait_window Response)
    sleep 1.5
    click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    cost=$(wait_window "Tellaro\\+")
    press "$cost" Return
    wait_no_window Response
    main=$(wait_window Tellaro)
    "$E2E_CLOSE" "$main"
    wait_exit
}

# Minimum charges in the region's own form make the costs 0,125 and 2,500
# whatever the calls last.
make_program_folder --book 'Name,Number\r\n"M\xc3\xbcller, J\xc3\xbcrgen",01234567\r\n' \
    --rates '1\r\n1\r\n1\r\n1\r\n12,5\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n250\r\n'
cp "$TELLARO_LOG" "$PROGRAM_DIR/tellaro-log"
start_modem

one_call F
one_call T
expect_dated_file "$PROGRAM_DIR/Log.txt" %d.%m.%y \
    "Number,Name,Cost,Date\\r\\n01234567,M\\xfcller, J\\xfcrgen,0,125,@DATE@\\r\\n909001234567,M\\xfcller, J\\xfcrgen,2,500,@DATE@\\r\\n"

expected_csv="Number,Name,Cost,Date\\r\\n01234567,\"M\\xc3\\xbcller, J\\xc3\\xbcrgen\",0.125,@DATE@\\r\\n909001234567,\"M\\xc3\\xbcller, J\\xc3\\xbcrgen\",2.500,@DATE@\\r\\n"

# The region's form given as options, the log found beside the tool.
(cd / && env LC_ALL=C "$PROGRAM_DIR/tellaro-log" export --csv --decimal , --date-format dd.MM.yy) \
    >"$PROGRAM_DIR/.export.csv" || fail "the tool could not read the program's log"
expect_dated_file "$PROGRAM_DIR/.export.csv" %F "$expected_csv"
(cd / && env LC_ALL=C "$PROGRAM_DIR/tellaro-log" summary --decimal , --date-format dd.MM.yy) \
    >"$PROGRAM_DIR/.summary.txt" || fail "the tool could not summarise the program's log"
grep -q '^Total cost: 2,625$' "$PROGRAM_DIR/.summary.txt" || fail "wrong total: $(cat "$PROGRAM_DIR/.summary.txt")"

# The machine's own German locale, when this machine can make one.
locales=$(mktemp -d /tmp/tellaro-e2e-locale.XXXXXX)
cleanup_steps+=("rm -rf '$locales'")
if command -v localedef >/dev/null && localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8" >/dev/null 2>&1; then
    (cd / && env LOCPATH="$locales" LC_ALL=de_DE.UTF-8 "$PROGRAM_DIR/tellaro-log" export --csv) \
        >"$PROGRAM_DIR/.export.csv" || fail "the tool could not read the program's log in the German locale"
    expect_dated_file "$PROGRAM_DIR/.export.csv" %F "$expected_csv"
else
    echo "call_log_region: no German locale can be made here; read with the options only"
fi
echo "call_log_region: passed"
