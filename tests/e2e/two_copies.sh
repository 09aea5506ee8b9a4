# Two copies of the program started on one program folder (a double start):
# a call is started in the first, then one in the second; the second is
# finished first. "Log.txt" must hold both calls, each line as its copy wrote
# it, and the two copies share one pseudo-terminal modem.
. "$(dirname "$0")/lib.sh"

# Dials the current entry of one copy (the focus starts on Dial) and answers
# the pick-up box; prints the id of its call window.
dial() {
    local pid=$1 main
    main=$(wait_window Tellaro "$pid")
    sleep 0.5
    press "$main" Return
    local pickup
    pickup=$(wait_window Information "$pid")
    sleep 0.3
    press "$pickup" Return
    wait_window Response "$pid"
}

# Stops one copy's call (Enter on Stop Timer & Return, which has the focus
# while the count runs) and answers its cost box.
finish() {
    local pid=$1 call=$2
    press "$call" Return
    local cost
    cost=$(wait_window "Tellaro\\+" "$pid")
    sleep 0.3
    press "$cost" Return
    wait_window Tellaro "$pid" >/dev/null
}

make_program_folder --book 'Name,Number\r\nAlice,111\r\n' \
    --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n70\r\n' \
    --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
# An earlier call, written by an earlier run.
printf 'Number,Name,Cost,Date\r\n000,Earlier,0.100,1/1/26\r\n' >"$PROGRAM_DIR/Log.txt"
start_modem

start_tellaro
first=$TELLARO_PID
first_call=$(dial "$first")

# The second copy dials through the carrier, so that its line differs: the
# carrier box follows Dial in the tab order and Space sets it.
start_tellaro
second=$TELLARO_PID
second_main=$(wait_window Tellaro "$second")
sleep 0.5
press "$second_main" Tab space shift+Tab
second_call=$(dial "$second")
wait_file "$PROGRAM_DIR/.modem" "ATDT111\\r\\nATH\\r\\nATDT9090111\\r\\nATH\\r\\n"

finish "$second" "$second_call"
expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y \
    "Number,Name,Cost,Date\\r\\n000,Earlier,0.100,1/1/26\\r\\n9090111,Alice,0.700,@DATE@\\r\\n"
finish "$first" "$first_call"
expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y \
    "Number,Name,Cost,Date\\r\\n000,Earlier,0.100,1/1/26\\r\\n9090111,Alice,0.700,@DATE@\\r\\n111,Alice,0.500,@DATE@\\r\\n"

for pid in "$second" "$first"; do
    "$E2E_CLOSE" "$(wait_window Tellaro "$pid")"
    wait_exit "$pid"
done
echo "two_copies: passed"
