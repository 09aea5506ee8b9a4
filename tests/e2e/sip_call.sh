#!/usr/bin/env bash
# Calls on "SIP (baresip)" with the real program and two real baresips on
# loopback, each with a private config folder: the caller, whose control port
# Tellaro is pointed at through TELLARO_BARESIP, and the callee "200", which
# answers, rejects or hangs up as baresip_peer.py tells it through its own
# control port. No registrar, no sound device.
. "$(dirname "$0")/lib.sh"

command -v baresip >/dev/null || fail "baresip is missing (Debian package baresip)"
PEER=(python3 "$E2E_DIR/baresip_peer.py")

# What the baresips and the callee's part said tells why a call went wrong.
report_sip() {
    [ -n "${SIP:-}" ] || return 0
    echo "--- the callee's part:"
    cat "$SIP/callee.events" 2>/dev/null || true
    echo "--- the caller's baresip:"
    tail -n 15 "$SIP/caller.log" 2>/dev/null || true
    echo "--- the callee's baresip:"
    grep -v "audio=" "$SIP/callee.log" 2>/dev/null | tail -n 25 || true
}
fail_reports+=(report_sip)

# The program folder, starting on "SIP (baresip)" when the argument says so
# (else on COM1). 6 hundredths a minute and no minimum: each counted second
# costs 0.001, so the logged cost is the counted time.
#   make_sip_folder PORT
make_sip_folder() {
    make_program_folder --book 'Name,Number\r\nCallee,200\r\n' \
        --rates '6\r\n6\r\n6\r\n6\r\n0\r\n' --rates2 '6\r\n6\r\n6\r\n6\r\n0\r\n' \
        --settings "\\r\\nNTL\\r\\nF\\r\\n$1\\r\\n"
    SIP=$PROGRAM_DIR/.sip
    mkdir -p "$SIP/caller" "$SIP/callee"
}

# Starts one baresip with a private config; true once its control port
# listens, false when it ended first or another program listens there (a
# port it was given was taken in the meantime).
#   start_baresip NAME SIP-PORT CONTROL-PORT ACCOUNT
start_baresip() {
    local name=$1 sip=$2 control=$3 account=$4
    "${PEER[@]}" config "$SIP/$name" "$sip" "$control" "$account"
    baresip -f "$SIP/$name" </dev/null >"$SIP/$name.log" 2>&1 &
    local pid=$!
    cleanup_steps+=("kill $pid 2>/dev/null")
    BARESIPS+=("$pid")
    try_until 30 control_decided "$pid" "$control" ||
        fail "the $name's baresip did not start: $(tail -5 "$SIP/$name.log")"
    ! ended "$pid" && [ "$("${PEER[@]}" listener "$control" "$pid")" = ours ]
}

# True once the baresip PID listens on its control port, has ended, or
# another program listens there.
#   control_decided PID PORT
control_decided() {
    ended "$1" || [ "$("${PEER[@]}" listener "$2" "$1")" != none ]
}

# The two baresips, and the callee's part, which takes one call per ACTION
# (baresip_peer.py callee) and writes its events to $SIP/callee.events.
#   start_baresips ACTION...
start_baresips() {
    local attempt caller_sip caller_control callee_sip callee_control
    for attempt in 1 2 3; do
        BARESIPS=()
        caller_sip=$("${PEER[@]}" free-port)
        caller_control=$("${PEER[@]}" free-port)
        callee_sip=$("${PEER[@]}" free-port)
        callee_control=$("${PEER[@]}" free-port)
        # The caller's account domain is the callee's address: the plain
        # number 200 is completed to sip:200@127.0.0.1:<callee's port>.
        start_baresip callee "$callee_sip" "$callee_control" "<sip:200@127.0.0.1:$callee_sip>;regint=0;answermode=manual" &&
            start_baresip caller "$caller_sip" "$caller_control" "<sip:caller@127.0.0.1:$callee_sip>;regint=0" &&
            break
        [ "$attempt" != 3 ] || fail "the baresips did not start: $(tail -5 "$SIP"/*.log)"
        kill "${BARESIPS[@]}" 2>/dev/null || true
        wait "${BARESIPS[@]}" 2>/dev/null || true
    done
    export TELLARO_BARESIP=127.0.0.1:$caller_control
    # One connection for every call: its control port serves one at a time.
    "${PEER[@]}" callee "$callee_control" "$@" >"$SIP/callee.events" 2>&1 &
    CALLEE_DRIVER=$!
    cleanup_steps+=("kill $CALLEE_DRIVER 2>/dev/null")
    # An event baresip sends before the callee's part is connected is lost
    # to it: nothing is dialled until it is.
    wait_until 30 "the callee's part did not connect to its baresip" callee_ready
}

# True once the callee's part listens to its baresip's events; fails when it
# has ended first.
callee_ready() {
    grep -q "^ready" "$SIP/callee.events" && return 0
    ended "$CALLEE_DRIVER" && fail "the callee's part ended before it connected: $(cat "$SIP/callee.events")"
    return 1
}

# True once the callee's part has done with a call; fails when it has ended
# without.
callee_done() {
    grep -q "^done $1" "$SIP/callee.events" && return 0
    ended "$CALLEE_DRIVER" && fail "the callee's part ended before it finished $1"
    return 1
}

# Every call reached the line, and the journal has each: the line's
# Seconds | Name | Number | Dialled | Line | Carrier | Zone | Tariff, as the
# journal holds them.
SIP_RECORD='Callee \| 200 \| 200 \| SIP \(baresip\) \|  \|  \| rates\.dat'

# An answered call: 4 s of ringing, 3 s answered, then the callee hangs up.
# The count runs from the answer to the hang-up only: about 3 s, 0.003.
case_answered() {
    make_sip_folder COM1
    start_baresips answer:4:3
    start_tellaro
    local main
    main=$(wait_window Tellaro)
    # The port box is three places before Dial in the tab order; from COM1,
    # the fifth item down is "SIP (baresip)", after "Phone app".
    press "$main" shift+Tab shift+Tab shift+Tab Down Down Down Down Down
    press "$main" Tab Tab Tab space
    # The call window's caption says who is called and how the call stands.
    wait_window 'Callee \(200\) - Ringing' >/dev/null
    wait_until 10 "the call did not reach the callee" grep -q CALL_INCOMING "$SIP/callee.events"
    [ ! -f "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged while it rang"
    # The callee hangs up: the count stops, the call is priced and logged,
    # and the cost box comes.
    local cost
    cost=$(wait_window "Tellaro\\+")
    wait_until 30 "the callee's part did not finish the call" callee_done answer
    press "$cost" Return
    wait_no_window "$CALL_WINDOW"
    [ -f "$PROGRAM_DIR/Log.txt" ] || fail "the answered call was not logged"
    local line date
    line=$(sed -n 2p "$PROGRAM_DIR/Log.txt" | tr -d '\r')
    date=$(date +%-m/%-d/%y)
    case "$line" in
    "200,Callee,0.002,$date" | "200,Callee,0.003,$date" | "200,Callee,0.004,$date") ;;
    *) fail "the log's line is '$line', not the cost of about 3 answered seconds (0.003) on $date" ;;
    esac
    close_program
    expect_file "$PROGRAM_DIR/settings.dat" "\\r\\nNTL\\r\\nF\\r\\nSIP (baresip)\\r\\n"
    expect_journal "[2-4] \\| $SIP_RECORD \\| 0\\.00[2-4] \\| answered"
}

# A rejected call: the call window goes, a message says how it ended, and
# nothing is logged; the journal has it as busy (baresip rejects with 486
# Busy Here).
case_rejected() {
    make_sip_folder "SIP (baresip)"
    start_baresips reject:1
    start_tellaro
    expect_dial_refused "after the rejection"
    wait_until 30 "the callee's part did not finish the call" callee_done reject
    close_program
    expect_journal "0 \\| $SIP_RECORD \\| 0\\.000 \\| busy"
}

# baresip not running (nothing listens on its control port, and nothing
# else may listen there meanwhile): the message, no call window, nothing
# logged, the main window stays; the journal has the call the line could not
# place.
case_baresip_not_running() {
    make_sip_folder "SIP (baresip)"
    "${PEER[@]}" closed-port "$SIP/closed-port" &
    cleanup_steps+=("kill $! 2>/dev/null")
    wait_until 10 "no port was held closed" test -s "$SIP/closed-port"
    TELLARO_BARESIP=127.0.0.1:$(cat "$SIP/closed-port")
    export TELLARO_BARESIP
    start_tellaro
    expect_dial_refused "without baresip"
    close_program
    expect_journal "0 \\| $SIP_RECORD \\| 0\\.000 \\| failed"
}

run_case "$@"
