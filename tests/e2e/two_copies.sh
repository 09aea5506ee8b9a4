# Two copies of the program started on one program folder (a double start):
# a call is started in the first, then one in the second; the second is
# finished first. "Log.txt" must hold both calls, each line as its copy wrote
# it, and the two copies share one pseudo-terminal modem.
. "$(dirname "$0")/lib.sh"

# Starts one more copy; its process id is in COPY_PID.
start_copy() {
    (cd / && exec env LANG=C LC_ALL=C "$PROGRAM_DIR/tellaro") >>"$PROGRAM_DIR/.stdout" 2>&1 &
    COPY_PID=$!
    cleanup_steps+=("kill $COPY_PID 2>/dev/null")
}

# The visible window of one process with exactly this title, waited for.
wait_window_of() {
    local pid=$1 title=$2 id
    for ((i = 0; i < 600; i++)); do
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "process $pid shows no window titled '$title' within 60s"
}

# Dials the current entry of one copy (the focus starts on Dial) and answers
# the pick-up box; prints the id of its call window.
dial() {
    local pid=$1 main
    main=$(wait_window_of "$pid" Tellaro)
    sleep 0.5
    press "$main" Return
    local pickup
    pickup=$(wait_window_of "$pid" Information)
    sleep 0.3
    press "$pickup" Return
    wait_window_of "$pid" Response
}

# Stops one copy's call (Enter on Stop Timer & Return, which has the focus
# while the count runs) and answers its cost box.
finish() {
    local pid=$1 call=$2
    press "$call" Return
    local cost
    cost=$(wait_window_of "$pid" "Tellaro\\+")
    sleep 0.3
    press "$cost" Return
    wait_window_of "$pid" Tellaro >/dev/null
}

make_program_folder
"$TELLARO_PHONEBOOK" create "$PROGRAM_DIR" >/dev/null
printf 'Name,Number\r\nAlice,111\r\n' >"$PROGRAM_DIR/book.csv"
"$TELLARO_PHONEBOOK" import "$PROGRAM_DIR" "$PROGRAM_DIR/book.csv" >/dev/null
printf '1\r\n1\r\n1\r\n1\r\n50\r\n' >"$PROGRAM_DIR/rates.dat"
printf '2\r\n2\r\n2\r\n2\r\n70\r\n' >"$PROGRAM_DIR/rates2.dat"
printf '9090\r\nCheapCall\r\nF\r\nCOM3\r\n' >"$PROGRAM_DIR/settings.dat"
# An earlier call, written by an earlier run.
printf 'Number,Name,Cost,Date\r\n000,Earlier,0.100,1/1/26\r\n' >"$PROGRAM_DIR/Log.txt"

"$E2E_MODEM" "$PROGRAM_DIR/COM3" "$PROGRAM_DIR/.modem" >/dev/null &
modem_pid=$!
cleanup_steps+=("kill $modem_pid 2>/dev/null")
for ((i = 0; i < 50; i++)); do [ -L "$PROGRAM_DIR/COM3" ] && break; sleep 0.1; done

date=$(date +%-m/%-d/%y)
start_copy
first=$COPY_PID
first_call=$(dial "$first")

# The second copy dials through the carrier, so that its line differs: the
# carrier box follows Dial in the tab order and Space sets it.
start_copy
second=$COPY_PID
second_main=$(wait_window_of "$second" Tellaro)
sleep 0.5
press "$second_main" Tab space shift+Tab
second_call=$(dial "$second")
wait_file "$PROGRAM_DIR/.modem" "ATDT111\\r\\nATH\\r\\nATDT9090111\\r\\nATH\\r\\n"

finish "$second" "$second_call"
expect_file "$PROGRAM_DIR/Log.txt" \
    "Number,Name,Cost,Date\\r\\n000,Earlier,0.100,1/1/26\\r\\n9090111,Alice,0.700,${date}\\r\\n"
finish "$first" "$first_call"
expect_file "$PROGRAM_DIR/Log.txt" \
    "Number,Name,Cost,Date\\r\\n000,Earlier,0.100,1/1/26\\r\\n9090111,Alice,0.700,${date}\\r\\n111,Alice,0.500,${date}\\r\\n"

for pid in "$second" "$first"; do
    "$E2E_CLOSE" "$(wait_window_of "$pid" Tellaro)"
    TELLARO_PID=$pid wait_exit
done
echo "two_copies: passed"
