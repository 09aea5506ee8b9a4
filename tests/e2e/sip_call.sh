# Calls on "SIP (baresip)" with the real program and two real baresips on
# loopback, each with a private config folder: the caller, whose control port
# Tellaro is pointed at through TELLARO_BARESIP, and the callee "200", which
# answers, rejects or hangs up as baresip_peer.py tells it through its own
# control port. No registrar, no sound device.
. "$(dirname "$0")/lib.sh"

# What the baresips and the callee's part said tells why a call went wrong.
eval "lib_$(declare -f fail)"
fail() {
    if [ -n "${SIP:-}" ]; then
        echo "--- the callee's part:" >&2
        cat "$SIP/callee.events" >&2 2>/dev/null || true
        echo "--- the caller's baresip:" >&2
        tail -n 15 "$SIP/caller.log" >&2 2>/dev/null || true
        echo "--- the callee's baresip:" >&2
        grep -v "audio=" "$SIP/callee.log" | tail -n 25 >&2 2>/dev/null || true
    fi
    lib_fail "$@"
}

command -v baresip >/dev/null || fail "baresip is missing (Debian package baresip)"
PEER="python3 $(dirname "$0")/baresip_peer.py"

# 6 hundredths a minute and no minimum: each counted second costs 0.001, so
# the logged cost is the counted time.
make_program_folder --book 'Name,Number\r\nCallee,200\r\n' \
    --rates '6\r\n6\r\n6\r\n6\r\n0\r\n' --rates2 '6\r\n6\r\n6\r\n6\r\n0\r\n' \
    --settings '\r\nNTL\r\nF\r\nCOM1\r\n'

SIP=$PROGRAM_DIR/.sip
mkdir -p "$SIP/caller" "$SIP/callee"
caller_sip=$($PEER free-port)
caller_control=$($PEER free-port)
callee_sip=$($PEER free-port)
callee_control=$($PEER free-port)
$PEER config "$SIP/callee" "$callee_sip" "$callee_control" "<sip:200@127.0.0.1:$callee_sip>;regint=0;answermode=manual"
# The caller's account domain is the callee's address: the plain number 200
# is completed to sip:200@127.0.0.1:<callee's port>.
$PEER config "$SIP/caller" "$caller_sip" "$caller_control" "<sip:caller@127.0.0.1:$callee_sip>;regint=0"
start_baresip() {
    local name=$1
    baresip -f "$SIP/$name" </dev/null >"$SIP/$name.log" 2>&1 &
    eval "${name}_pid=$!"
    cleanup_steps+=("kill $! 2>/dev/null")
}
start_baresip callee
start_baresip caller
$PEER wait "$callee_control" 30 || fail "the callee's baresip did not start: $(tail -5 "$SIP/callee.log")"
$PEER wait "$caller_control" 30 || fail "the caller's baresip did not start: $(tail -5 "$SIP/caller.log")"
export TELLARO_BARESIP=127.0.0.1:$caller_control

# The callee's part, one connection for every call (its control port serves
# one at a time): the answered call, then the rejected one. Its events go to
# $SIP/callee.events.
$PEER callee "$callee_control" answer:4:3 reject:1 >"$SIP/callee.events" 2>&1 &
callee_driver=$!
cleanup_steps+=("kill $callee_driver 2>/dev/null")
# Waits until the callee's part has done with a call.
callee_done() {
    for ((i = 0; i < 300; i++)); do
        grep -q "^done $1" "$SIP/callee.events" && return 0
        kill -0 "$callee_driver" 2>/dev/null || fail "the callee's part ended"
        sleep 0.1
    done
    fail "the callee's part did not finish $1"
}

date=$(date +%-m/%-d/%y)

# 1. An answered call: 4 s of ringing, 3 s answered, then the callee hangs
# up. The count runs from the answer to the hang-up only: about 3 s, 0.003.
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
# The port box is three places before Dial in the tab order; from COM1, the
# fifth item down is "SIP (baresip)", after "Phone app".
press "$main" shift+Tab shift+Tab shift+Tab Down Down Down Down Down
sleep 0.3
press "$main" Tab Tab Tab space
# The call window's caption says who is called and how the call stands.
call=$(wait_window 'Callee \(200\) - Ringing')
wait_until 10 "the call did not reach the callee" grep -q CALL_INCOMING "$SIP/callee.events"
[ ! -f "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged while it rang"
# The callee hangs up: the count stops, the call is priced and logged, and
# the cost box comes.
cost=$(wait_window "Tellaro\\+")
callee_done answer
sleep 0.3
press "$cost" Return
wait_no_window 'Callee \(200\) - .*'
[ -f "$PROGRAM_DIR/Log.txt" ] || fail "the answered call was not logged"
line=$(sed -n 2p "$PROGRAM_DIR/Log.txt" | tr -d '\r')
case "$line" in
"200,Callee,0.002,$date" | "200,Callee,0.003,$date" | "200,Callee,0.004,$date") ;;
*) fail "the log's line is '$line', not the cost of about 3 answered seconds (0.003) on $date" ;;
esac
cp "$PROGRAM_DIR/Log.txt" "$SIP/log-after-answered"

main=$(wait_window Tellaro)
"$E2E_CLOSE" "$main"
wait_exit
expect_file "$PROGRAM_DIR/settings.dat" "\\r\\nNTL\\r\\nF\\r\\nSIP (baresip)\\r\\n"

# 2. A rejected call, in a new run that starts on "SIP (baresip)": the call
# window goes, a message says how it ended, and nothing is logged.
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
# The focus starts on Dial.
press "$main" space
box=$(wait_window "Tellaro\\+")
callee_done reject
sleep 0.5
xdotool search --onlyvisible --name '^Callee \(200\) - ' >/dev/null 2>&1 && fail "the call window stayed after the rejection"
press "$box" Return
wait_no_window "Tellaro\\+"
main=$(wait_window Tellaro)
cmp -s "$PROGRAM_DIR/Log.txt" "$SIP/log-after-answered" || fail "the rejected call was logged: $(cat "$PROGRAM_DIR/Log.txt")"
"$E2E_CLOSE" "$main"
wait_exit

# 3. baresip not running: the message, no call window, nothing logged, the
# main window stays.
kill "$caller_pid"
wait "$caller_pid" 2>/dev/null || true
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
press "$main" space
box=$(wait_window "Tellaro\\+")
sleep 0.5
xdotool search --onlyvisible --name '^Callee \(200\) - ' >/dev/null 2>&1 && fail "the call window opened without baresip"
press "$box" Return
wait_no_window "Tellaro\\+"
main=$(wait_window Tellaro)
cmp -s "$PROGRAM_DIR/Log.txt" "$SIP/log-after-answered" || fail "a call was logged without baresip"
"$E2E_CLOSE" "$main"
wait_exit

# The journal holds every call that reached the line: the answered one, the
# rejected one (baresip rejects with 486 Busy Here: busy), and the one
# baresip was not there for.
SIP_CALL='Callee \| 200 \| 200 \| SIP \(baresip\) \|  \|  \| rates\.dat'
python3 "$(dirname "$0")/journal_rows.py" "$PROGRAM_DIR/calls.csv" \
    "[2-4] \| $SIP_CALL \| 0\.00[2-4] \| answered" \
    "0 \| $SIP_CALL \| 0\.000 \| busy" \
    "0 \| $SIP_CALL \| 0\.000 \| failed" || fail "the journal of the SIP calls is not as it should be"
