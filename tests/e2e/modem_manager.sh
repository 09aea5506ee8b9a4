#!/usr/bin/env bash
# Calls through a mobile modem, with the real program and the real
# ModemManager in its test mode (--test-session --test-enable --test-no-udev)
# on a private bus; the modem and the network are the scripted AT responder
# on an abstract socket, which ModemManager takes as the modem's AT port
# (its Test interface). TELLARO_MODEMMANAGER_BUS=session points Tellaro at
# that bus. Nothing touches a device.
. "$(dirname "$0")/lib.sh"

command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (Debian package dbus)"
command -v dbus-send >/dev/null || fail "dbus-send is missing (Debian package dbus)"
MODEM_MANAGER=/usr/sbin/ModemManager
[ -x "$MODEM_MANAGER" ] || fail "ModemManager is missing (Debian package modemmanager)"
RESPONDER=$E2E_DIR/../support/at_modem_responder.py
export TELLARO_MODEMMANAGER_BUS=session

# The program folder (6000 hundredths a minute, no minimum: the cost is the
# counted seconds) on the port given, and a bus of its own.
#   make_modem_folder PORT
make_modem_folder() {
    make_program_folder --book 'Name,Number\r\nAlice Example,0190 5678\r\n' \
        --rates '6000\r\n6000\r\n6000\r\n6000\r\n0\r\n' --rates2 '6000\r\n6000\r\n6000\r\n6000\r\n0\r\n' \
        --settings "9090\\r\\nCheapCall\\r\\nF\\r\\n$1\\r\\n"
    WORK=$PROGRAM_DIR/.mm
    mkdir -p "$WORK"
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$WORK/bus" 2>"$WORK/bus.err" &
    cleanup_steps+=("kill $! 2>/dev/null")
    wait_until 30 "dbus-daemon printed no address" test -s "$WORK/bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

mm() {
    dbus-send --session --print-reply --reply-timeout=30000 --dest=org.freedesktop.ModemManager1 "$@"
}

modem_manager_on_the_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.ModemManager1 2>/dev/null | grep -q 'boolean true' &&
        return 0
    ended "$MM_PID" && fail "ModemManager ended: $(tail -n 5 "$WORK/ModemManager.log")"
    return 1
}

start_modem_manager() {
    "$MODEM_MANAGER" --test-session --test-enable --test-no-udev --debug >"$WORK/ModemManager.log" 2>&1 &
    MM_PID=$!
    cleanup_steps+=("kill $MM_PID 2>/dev/null")
    wait_until 120 "ModemManager did not come on the bus" modem_manager_on_the_bus
}

# True once ModemManager offers a modem of this equipment identifier that
# carries voice (it is the only modem on this bus).
voice_modem_listed() {
    local objects
    objects=$(mm /org/freedesktop/ModemManager1 org.freedesktop.DBus.ObjectManager.GetManagedObjects 2>/dev/null) ||
        return 1
    grep -q "$1" <<<"$objects" && grep -q '"org.freedesktop.ModemManager1.Modem.Voice"' <<<"$objects"
}

# add_modem NAME IMEI RESPONDER-OPTIONS...: the responder on abstract:NAME,
# then ModemManager makes a modem of it; waits until the modem carries voice.
add_modem() {
    local name=$1 imei=$2
    shift 2
    python3 "$RESPONDER" --socket "abstract:$name" --imei "$imei" --ready "$WORK/$name.ready" \
        --log "$WORK/$name.log" "$@" &
    cleanup_steps+=("kill $! 2>/dev/null")
    wait_until 60 "the AT responder did not listen" test -e "$WORK/$name.ready"
    mm /org/freedesktop/ModemManager1 org.freedesktop.ModemManager1.Test.SetProfile \
        string:"$name" string:generic array:string:"abstract:$name" >/dev/null || fail "SetProfile failed"
    wait_until 120 "ModemManager made no voice modem of abstract:$name" voice_modem_listed "$imei"
}

# The call's cost in the log's last line.
last_cost() {
    tail -n 1 "$PROGRAM_DIR/Log.txt" | tr -d '\r' | awk -F, '{ print $(NF - 1) }'
}

# What the journal holds of every call here but its length, line and cost:
# Name | Number | Dialled, and Carrier | Zone | Tariff after the line.
MODEM_CALLEE='Alice Example \| 0190 5678 \| 0190 5678'
MODEM_TARIFF=' \|  \| rates\.dat'

# The modem comes while Tellaro runs and is chosen in the port box; the far
# end answers after 4 s and hangs up 6 s later: the call is priced and logged
# for the answered time only, and the port-box text is kept.
case_answered() {
    make_modem_folder COM1
    start_modem_manager
    local tag=tellaro-e2e-$$ date
    date=$(date +%-m/%-d/%y)
    start_tellaro
    local main
    main=$(wait_window Tellaro)
    add_modem "$tag" 356938035647518 --scenario answer --answer-after 4 --hang-up-after 6
    # The port box is three places before Dial in the tab order; the modem
    # is the last of its items (after COM1 to COM4, "Phone app" and "SIP
    # (baresip)").
    press "$main" shift+Tab shift+Tab shift+Tab Down Down Down Down Down Down Down Down
    press "$main" Tab Tab Tab space
    local dialled
    dialled=$(date +%s)
    # The call window's caption says who is called and how the call stands.
    wait_window 'Alice Example \(0190 5678\) - (Calling|Ringing|Connected)' >/dev/null
    wait_until 60 "the far end never answered" grep -q 'far end answers' "$WORK/$tag.log"
    grep -q "ATD01905678;" "$WORK/$tag.log" || fail "the modem was not dialled: $(tail -n 5 "$WORK/$tag.log")"
    [ ! -f "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged while it was up"
    # The far end hangs up: the call is priced and logged, the cost box shown.
    local box ended_at
    box=$(wait_window "Tellaro\\+")
    ended_at=$(date +%s)
    press "$box" Return
    wait_window Tellaro >/dev/null
    [ -f "$PROGRAM_DIR/Log.txt" ] || fail "the answered call was not logged"
    grep -q "^0190 5678,Alice Example,[0-9.]*,${date}"$'\r'"\$" "$PROGRAM_DIR/Log.txt" ||
        fail "unexpected log line: $(od -c "$PROGRAM_DIR/Log.txt" | head)"
    # Counted from the answer (seen up to a poll of 2 s late) to the far
    # end's hang-up 6 s later: never the ringing before it.
    local cost total
    cost=$(last_cost)
    total=$((ended_at - dialled))
    awk -v c="$cost" -v t="$total" 'BEGIN { exit !(c >= 1 && c <= 7 && c < t - 2) }' ||
        fail "the call cost $cost for a call answered 6 s of $total s"
    close_program
    expect_file "$PROGRAM_DIR/settings.dat" "9090\\r\\nCheapCall\\r\\nF\\r\\nAcme Voice 4G (7518)\\r\\n"
    expect_journal "[1-7] \\| $MODEM_CALLEE \\| Acme Voice 4G \\(7518\\) \\| $MODEM_TARIFF \\| [1-7]\\.000 \\| answered"
}

# A modem whose network says busy, kept in the settings: nothing logged,
# the main window says so.
case_busy() {
    make_modem_folder "Acme Voice 4G (1234)"
    start_modem_manager
    local tag=tellaro-e2e-$$
    add_modem "$tag" 356938035641234 --scenario busy
    start_tellaro
    expect_dial_refused "for a busy call"
    close_program
    grep -q "ATD01905678;" "$WORK/$tag.log" || fail "the busy modem was not dialled"
    grep -q 'far end is busy' "$WORK/$tag.log" || fail "the network did not say busy"
    expect_journal "0 \\| $MODEM_CALLEE \\| Acme Voice 4G \\(1234\\) \\| $MODEM_TARIFF \\| 0\\.000 \\| busy"
}

# No ModemManager on the bus: the kept modem cannot dial, and the box says
# why; the journal has the call its line could not place.
case_no_modem_manager() {
    make_modem_folder "Acme Voice 4G (7518)"
    start_tellaro
    expect_dial_refused "without ModemManager"
    close_program
    expect_journal "0 \\| $MODEM_CALLEE \\| Acme Voice 4G \\(7518\\) \\| $MODEM_TARIFF \\| 0\\.000 \\| failed"
}

run_case "$@"
