# A call priced by a tariff file with the real program. "rates.tariff" in the
# program folder (day 8, evening 4 a minute in whole minutes) beside a
# "rates.dat" whose minimum charge of 50 would make any call 0.500. The
# program's wall clock is faked with libfaketime (LD_PRELOAD): it starts at
# Wednesday 6 January 2027, 17:59:40 in Berlin and runs on from there, while
# the steady clock Qt's timers run on stays real. The status bar, read as a
# screen reader reads it (AT-SPI), says the day rate, then the evening's once
# the clock passes 18:00; a call through the pseudo-terminal modem on COM3
# costs one evening minute, in the cost box and in Log.txt. Then the tariff is
# broken while the program runs: the next Dial is refused with the file's
# line, nothing is dialled or logged, and the status bar says the error.
. "$(dirname "$0")/lib.sh"

PYTHON=/usr/bin/python3
ATSPI="$(dirname "$0")/atspi_controls.py"
LAUNCHER=/usr/libexec/at-spi-bus-launcher
[ -x "$LAUNCHER" ] || fail "$LAUNCHER is missing (Debian: at-spi2-core)"
FAKETIME_LIB=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketimeMT\.so\.1$' | head -n 1 || true)
[ -n "$FAKETIME_LIB" ] && [ -f "$FAKETIME_LIB" ] || fail "libfaketime is missing (Debian: faketime)"
# A program built with AddressSanitizer wants its runtime first among the
# libraries preloaded, and its allocator must not ask the time (the time it
# asks is libfaketime's, which allocates: the allocator then waits for its
# own lock for ever).
PRELOAD=$FAKETIME_LIB
ASAN_LIB=$(ldd "$TELLARO_EXE" 2>/dev/null | awk '/libasan/ { print $3; exit }')
if [ -n "$ASAN_LIB" ]; then
    PRELOAD="$ASAN_LIB:$FAKETIME_LIB"
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_release_to_os_interval_ms=-1"
fi

# Window-relative place of Stop Timer & Return.
RETURN_BTN_X=124
RETURN_BTN_Y=116

# A private session bus with its own accessibility bus, as a desktop has.
bus_dir=$(mktemp -d /tmp/tellaro-e2e-bus.XXXXXX)
cleanup_steps+=("rm -rf '$bus_dir'")
dbus-daemon --session --fork --address="unix:path=$bus_dir/bus" --print-pid=3 3>"$bus_dir/pid"
cleanup_steps+=("kill \$(cat '$bus_dir/pid')")
export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_dir/bus"
setsid "$LAUNCHER" --launch-immediately >"$bus_dir/launcher.log" 2>&1 &
launcher=$!
cleanup_steps+=("kill -- -$launcher 2>/dev/null")
a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
wait_until 10 "the accessibility bus did not start" a11y_bus_up

# The status bar's text as a screen reader reads it.
status_text() {
    "$PYTHON" "$ATSPI" "$TELLARO_PID" describe Status 2>/dev/null
}
status_is() {
    [ "$(status_text)" = "$1" ]
}
# True when a shown control (a box's text) has exactly this name.
shown() {
    "$PYTHON" "$ATSPI" "$TELLARO_PID" find "$1" >/dev/null 2>&1
}

make_program_folder --book 'Name,Number\r\nAlice,555\r\n' \
    --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
printf '%s\n' '[tariff]' 'name = Acme Voice' '[zones]' 'default =' '[rates]' \
    'default Mon-Fri 08:00-18:00 8 blocks=60/60' 'default Mon-Fri 18:00-08:00 4 blocks=60/60' \
    'default Sat,Sun * 3 blocks=60/60' >"$PROGRAM_DIR/rates.tariff"
start_modem

start_tellaro TZ=Europe/Berlin LD_PRELOAD="$PRELOAD" FAKETIME="@2027-01-06 17:59:40" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
main=$(wait_window Tellaro)

day='Acme Voice, zone default: 0.080 a minute, blocks 60/60.'
evening='Acme Voice, zone default: 0.040 a minute, blocks 60/60.'
# The program's clock starts 20 seconds before 18:00: the day's price first.
wait_until 15 "the status bar does not say the day's price (it says '$(status_text)')" status_is "$day"
wait_until 40 "the status bar does not follow the clock past 18:00 (it says '$(status_text)')" \
    status_is "$evening"

# The call: the focus starts on Dial.
press "$main" space
pickup=$(wait_window Information)
wait_file "$PROGRAM_DIR/.modem" "ATDT555\\r\\n"
sleep 0.3
press "$pickup" Return
call=$(wait_window Response)
wait_file "$PROGRAM_DIR/.modem" "ATDT555\\r\\nATH\\r\\n"
sleep 1
click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
cost=$(wait_window "Tellaro\\+")
wait_until 15 "the cost box does not say one evening minute" shown "The Call Cost 0.040"
expect_file "$PROGRAM_DIR/Log.txt" "Number,Name,Cost,Date\\r\\n555,Alice,0.040,1/6/27\\r\\n"
press "$cost" Return
wait_no_window Response
main=$(wait_window Tellaro)
wait_until 15 "the price does not come back after the call (the status bar says '$(status_text)')" \
    status_is "$evening"

# Broken while the program runs: Dial reads it again and refuses the call.
printf '%s\n' '[zones]' 'default =' '[rates]' 'default Mon-Fry * 4' >"$PROGRAM_DIR/rates.tariff"
refusal='rates.tariff, line 4: "Mon-Fry" is not a day'
press "$main" space
refused=$(wait_window "Tellaro\\+")
wait_until 15 "the refusal does not name the file's line" shown "$refusal"
press "$refused" Return
main=$(wait_window Tellaro)
wait_until 15 "the status bar does not say the broken file's error (it says '$(status_text)')" \
    status_is "$refusal"
expect_file "$PROGRAM_DIR/.modem" "ATDT555\\r\\nATH\\r\\n"
expect_file "$PROGRAM_DIR/Log.txt" "Number,Name,Cost,Date\\r\\n555,Alice,0.040,1/6/27\\r\\n"

"$E2E_CLOSE" "$main"
wait_exit
echo "tariff_call: passed"
