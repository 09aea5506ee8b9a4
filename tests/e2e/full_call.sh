# A whole call with the real program: a phone book made by the phone-book
# tool, tariffs and settings, and a pseudo-terminal linked as "COM3" standing
# in for the modem. Once on the normal line and once through the carrier.
. "$(dirname "$0")/lib.sh"

# Window-relative places of the buttons clicked below.
RETURN_BTN_X=124
RETURN_BTN_Y=116

one_call() {
    local carrier=$1 number=$2 dialled=$3
    # A minimum charge of 50 makes the cost 0.500 whatever the call lasts.
    make_program_folder --book "Name,Number\\r\\nAlice Example,$number\\r\\n" \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n50\r\n' \
        --settings "9090\\r\\nCheapCall\\r\\n$carrier\\r\\nCOM3\\r\\n"
    start_modem

    start_tellaro
    local main
    main=$(wait_window Tellaro)
    sleep 0.5
    # The focus starts on Dial.
    press "$main" space
    local pickup
    pickup=$(wait_window Information)
    wait_file "$PROGRAM_DIR/.modem" "ATDT${dialled}\\r\\n"
    sleep 0.3
    press "$pickup" Return
    local call
    call=$(wait_window Response)
    wait_file "$PROGRAM_DIR/.modem" "ATDT${dialled}\\r\\nATH\\r\\n"
    click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    local cost
    cost=$(wait_window "Tellaro\\+")
    expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y \
        "Number,Name,Cost,Date\\r\\n${dialled},Alice Example,0.500,@DATE@\\r\\n"
    press "$cost" Return
    wait_no_window Response
    main=$(wait_window Tellaro)
    "$E2E_CLOSE" "$main"
    wait_exit
    expect_file "$PROGRAM_DIR/settings.dat" "9090\\r\\nCheapCall\\r\\n${carrier}\\r\\nCOM3\\r\\n"
    kill "$MODEM_PID" 2>/dev/null || true
}

one_call F 01234567 01234567
one_call T 5678 90905678
echo "full_call: passed"
