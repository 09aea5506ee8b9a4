# A whole call with the real program: a phone book made by the phone-book
# tool, tariffs and settings, and a pseudo-terminal linked as "COM3" standing
# in for the modem. Once on the normal line and once through the carrier.
. "$(dirname "$0")/lib.sh"

# Window-relative places of the buttons clicked below.
RETURN_BTN_X=124
RETURN_BTN_Y=116

one_call() {
    local carrier=$1 number=$2 dialled=$3
    make_program_folder
    "$TELLARO_PHONEBOOK" create "$PROGRAM_DIR" >/dev/null
    printf 'Name,Number\r\nAlice Example,%s\r\n' "$number" >"$PROGRAM_DIR/book.csv"
    "$TELLARO_PHONEBOOK" import "$PROGRAM_DIR" "$PROGRAM_DIR/book.csv" >/dev/null
    # A minimum charge of 50 makes the cost 0.500 whatever the call lasts.
    printf '1\r\n1\r\n1\r\n1\r\n50\r\n' >"$PROGRAM_DIR/rates.dat"
    printf '2\r\n2\r\n2\r\n2\r\n50\r\n' >"$PROGRAM_DIR/rates2.dat"
    printf '9090\r\nCheapCall\r\n%s\r\nCOM3\r\n' "$carrier" >"$PROGRAM_DIR/settings.dat"

    "$E2E_MODEM" "$PROGRAM_DIR/COM3" "$PROGRAM_DIR/.modem" >/dev/null &
    local modem_pid=$!
    cleanup_steps+=("kill $modem_pid 2>/dev/null")
    for ((i = 0; i < 50; i++)); do [ -L "$PROGRAM_DIR/COM3" ] && break; sleep 0.1; done

    local date
    date=$(date +%-m/%-d/%y)
    start_tellaro
    local main
    main=$(wait_window Tellaro)
    sleep 0.5
    # The focus starts on Dial.
    press "$main" space
    local pickup
    pickup=$(wait_window Information)
    sleep 0.3
    expect_file "$PROGRAM_DIR/.modem" "ATDT${dialled}\\r\\n"
    press "$pickup" Return
    local call
    call=$(wait_window Response)
    sleep 1.5
    expect_file "$PROGRAM_DIR/.modem" "ATDT${dialled}\\r\\nATH\\r\\n"
    click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    local cost
    cost=$(wait_window "Tellaro\\+")
    expect_file "$PROGRAM_DIR/Log.txt" "Number,Name,Cost,Date\\r\\n${dialled},Alice Example,0.500,${date}\\r\\n"
    press "$cost" Return
    wait_no_window Response
    main=$(wait_window Tellaro)
    "$E2E_CLOSE" "$main"
    wait_exit
    expect_file "$PROGRAM_DIR/settings.dat" "9090\\r\\nCheapCall\\r\\n${carrier}\\r\\nCOM3\\r\\n"
    kill "$modem_pid" 2>/dev/null || true
}

one_call F 01234567 01234567
one_call T 5678 90905678
echo "full_call: passed"
