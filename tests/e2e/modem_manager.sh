# Calls through a mobile modem, with the real program and the real
# ModemManager in its test mode (--test-session --test-enable --test-no-udev)
# on a private bus; the modem and the network are the scripted AT responder
# on an abstract socket, which ModemManager takes as the modem's AT port
# (its Test interface). TELLARO_MODEMMANAGER_BUS=session points Tellaro at
# that bus. Nothing touches a device.
#
# 1. The modem comes while Tellaro runs and is chosen in the port box; the far
#    end answers after 4 s and hangs up 6 s later: the call is priced and
#    logged for the answered time only, and the port-box text is kept.
# 2. A second modem whose network says busy: nothing logged, the main window
#    says so.
# 3. No ModemManager on the bus: the main window says so, nothing logged.
. "$(dirname "$0")/lib.sh"

command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (Debian package dbus)"
command -v dbus-send >/dev/null || fail "dbus-send is missing (Debian package dbus)"
MODEM_MANAGER=/usr/sbin/ModemManager
[ -x "$MODEM_MANAGER" ] || fail "ModemManager is missing (Debian package modemmanager)"
RESPONDER=$(cd "$(dirname "$0")/../support" && pwd)/at_modem_responder.py

# 6000 hundredths a minute, no minimum: the cost is the counted seconds.
make_program_folder --book 'Name,Number\r\nAlice Example,0190 5678\r\n' \
    --rates '6000\r\n6000\r\n6000\r\n6000\r\n0\r\n' --rates2 '6000\r\n6000\r\n6000\r\n6000\r\n0\r\n' \
    --settings '9090\r\nCheapCall\r\nF\r\nCOM1\r\n'
WORK=$PROGRAM_DIR/.mm
mkdir -p "$WORK"

# A bus of its own, and ModemManager on it.
start_bus() {
    dbus-daemon --session --nofork --nopidfile --print-address=1 >"$WORK/bus" 2>"$WORK/bus.err" &
    local bus_pid=$!
    cleanup_steps+=("kill $bus_pid 2>/dev/null")
    wait_until 30 "dbus-daemon printed no address" test -s "$WORK/bus"
    export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
}
mm() {
    dbus-send --session --print-reply --reply-timeout=30000 --dest=org.freedesktop.ModemManager1 "$@"
}
start_modem_manager() {
    "$MODEM_MANAGER" --test-session --test-enable --test-no-udev --debug >"$WORK/ModemManager.log" 2>&1 &
    MM_PID=$!
    cleanup_steps+=("kill $MM_PID 2>/dev/null")
    for ((i = 0; i < 1200; i++)); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.ModemManager1 2>/dev/null | grep -q 'boolean true' &&
            return 0
        kill -0 "$MM_PID" 2>/dev/null || fail "ModemManager ended: $(tail -n 5 "$WORK/ModemManager.log")"
        sleep 0.1
    done
    fail "ModemManager did not come on the bus"
}
# add_modem NAME IMEI RESPONDER-OPTIONS...: the responder on abstract:NAME,
# then ModemManager makes a modem of it; waits until the modem carries voice.
add_modem() {
    local name=$1 imei=$2
    shift 2
    rm -f "$WORK/$name.ready"
    python3 "$RESPONDER" --socket "abstract:$name" --imei "$imei" --ready "$WORK/$name.ready" \
        --log "$WORK/$name.log" "$@" &
    cleanup_steps+=("kill $! 2>/dev/null")
    wait_until 60 "the AT responder did not listen" test -e "$WORK/$name.ready"
    mm /org/freedesktop/ModemManager1 org.freedesktop.ModemManager1.Test.SetProfile \
        string:"$name" string:generic array:string:"abstract:$name" >/dev/null || fail "SetProfile failed"
    modem_listed() {
        mm /org/freedesktop/ModemManager1 org.freedesktop.DBus.ObjectManager.GetManagedObjects 2>/dev/null |
            grep -q "$1"
    }
    wait_until 120 "ModemManager made no modem of abstract:$name" modem_listed "$imei"
}
# The call's cost in the log's last line.
last_cost() {
    tail -n 1 "$PROGRAM_DIR/Log.txt" | tr -d '\r' | awk -F, '{ print $(NF - 1) }'
}

export TELLARO_MODEMMANAGER_BUS=session
start_bus
start_modem_manager
tag=tellaro-e2e-$$
date=$(date +%-m/%-d/%y)

# 1. The modem comes while the program runs.
start_tellaro
main=$(wait_window Tellaro)
add_modem "$tag-a" 356938035647518 --scenario answer --answer-after 4 --hang-up-after 6
sleep 2
# The port box is three places before Dial in the tab order; the modem is the
# last of its items (after COM1 to COM4 and "Phone app").
press "$main" shift+Tab shift+Tab shift+Tab Down Down Down Down Down Down Down Down
sleep 0.3
press "$main" Tab Tab Tab space
dialled=$(date +%s)
# The call window's caption says who is called and how the call stands.
call=$(wait_window 'Alice Example \(0190 5678\) - (Calling|Ringing|Connected)')
wait_until 60 "the far end never answered" grep -q 'far end answers' "$WORK/$tag-a.log"
grep -q "ATD01905678;" "$WORK/$tag-a.log" || fail "the modem was not dialled: $(tail -n 5 "$WORK/$tag-a.log")"
[ ! -f "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged while it was up"
# The far end hangs up: the call is priced and logged, the cost box shown.
box=$(wait_window "Tellaro\\+")
ended=$(date +%s)
sleep 0.3
press "$box" Return
main=$(wait_window Tellaro)
[ -f "$PROGRAM_DIR/Log.txt" ] || fail "the answered call was not logged"
grep -q "^0190 5678,Alice Example,[0-9.]*,${date}"$'\r'"\$" "$PROGRAM_DIR/Log.txt" ||
    fail "unexpected log line: $(od -c "$PROGRAM_DIR/Log.txt" | head)"
cost=$(last_cost)
# Counted from the answer (seen up to a poll of 2 s late) to the far end's
# hang-up 6 s later: never the ringing before it.
total=$((ended - dialled))
awk -v c="$cost" -v t="$total" 'BEGIN { exit !(c >= 1 && c <= 7 && c < t - 2) }' ||
    fail "the call cost $cost for a call answered 6 s of $total s"
"$E2E_CLOSE" "$main"
wait_exit
expect_file "$PROGRAM_DIR/settings.dat" "9090\\r\\nCheapCall\\r\\nF\\r\\nAcme Voice 4G (7518)\\r\\n"

# 2. A second modem, busy: the port box starts on it from the settings.
add_modem "$tag-b" 356938035641234 --scenario busy
printf '9090\r\nCheapCall\r\nF\r\nAcme Voice 4G (1234)\r\n' >"$PROGRAM_DIR/settings.dat"
cp "$PROGRAM_DIR/Log.txt" "$WORK/log-before"
start_tellaro
main=$(wait_window Tellaro)
sleep 2
press "$main" space
box=$(wait_window "Tellaro\\+")
grep -q "ATD01905678;" "$WORK/$tag-b.log" || fail "the busy modem was not dialled"
grep -q 'far end is busy' "$WORK/$tag-b.log" || fail "the network did not say busy"
sleep 0.3
press "$box" Return
main=$(wait_window Tellaro)
cmp -s "$PROGRAM_DIR/Log.txt" "$WORK/log-before" || fail "a busy call was logged"
"$E2E_CLOSE" "$main"
wait_exit

# 3. ModemManager gone: the kept modem cannot dial, and the box says why.
kill "$MM_PID"
wait "$MM_PID" 2>/dev/null || true
start_tellaro
main=$(wait_window Tellaro)
sleep 2
press "$main" space
box=$(wait_window "Tellaro\\+")
sleep 1
xdotool search --onlyvisible --name '^Alice Example \(0190 5678\) - ' >/dev/null 2>&1 && fail "the call window opened without ModemManager"
press "$box" Return
main=$(wait_window Tellaro)
cmp -s "$PROGRAM_DIR/Log.txt" "$WORK/log-before" || fail "Log.txt changed without a call"
"$E2E_CLOSE" "$main"
wait_exit

# The journal holds every call given to a modem's line: answered, busy, and
# the one the kept modem could not place without ModemManager.
python3 "$(dirname "$0")/journal_rows.py" "$PROGRAM_DIR/calls.csv" \
    "[1-7] \\| Alice Example \\| 0190 5678 \\| 0190 5678 \\| Acme Voice 4G \\(7518\\) \\|  \\|  \\| rates\\.dat \\| [1-7]\\.000 \\| answered" \
    "0 \\| Alice Example \\| 0190 5678 \\| 0190 5678 \\| Acme Voice 4G \\(1234\\) \\|  \\|  \\| rates\\.dat \\| 0\\.000 \\| busy" \
    "0 \\| Alice Example \\| 0190 5678 \\| 0190 5678 \\| Acme Voice 4G \\(1234\\) \\|  \\|  \\| rates\\.dat \\| 0\\.000 \\| failed" ||
    fail "the journal of the modems' calls is not as it should be"
echo "modem_manager: passed"
