#!/usr/bin/env bash
# Calls priced by a tariff file with the real program. "rates.tariff" in the
# program folder (day 8, evening 4 a minute in whole minutes) beside a
# "rates.dat" whose minimum charge of 50 would make any call 0.500. The
# program's wall clock is faked with libfaketime (LD_PRELOAD): it starts at
# Wednesday 6 January 2027, 17:59:40 in Berlin and runs on from there, while
# the steady clock Qt's timers run on stays real. The status bar is read as a
# screen reader reads it (AT-SPI).
. "$(dirname "$0")/lib.sh"

DAY='Acme Voice, zone default: 0.080 a minute, blocks 60/60.'
EVENING='Acme Voice, zone default: 0.040 a minute, blocks 60/60.'

# The folder, the modem on COM3, and the program on its faked clock with
# the accessibility bus.
start_priced() {
    make_program_folder --book 'Name,Number\r\nAlice,555\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
    printf '%s\n' '[tariff]' 'name = Acme Voice' '[zones]' 'default =' '[rates]' \
        'default Mon-Fri 08:00-18:00 8 blocks=60/60' 'default Mon-Fri 18:00-08:00 4 blocks=60/60' \
        'default Sat,Sun * 3 blocks=60/60' >"$PROGRAM_DIR/rates.tariff"
    start_modem
    start_accessibility_bus
    local faketime preload asan
    faketime=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketimeMT\.so\.1$' | head -n 1 || true)
    [ -f "$faketime" ] || fail "libfaketime is missing (Debian: faketime)"
    preload=$faketime
    # A program built with AddressSanitizer wants its runtime first among
    # the libraries preloaded, and its allocator must not ask the time (the
    # time it asks is libfaketime's, which allocates: the allocator then
    # waits for its own lock for ever).
    asan=$(ldd "$TELLARO_EXE" 2>/dev/null | awk '/libasan/ { print $3; exit }')
    if [ -n "$asan" ]; then
        preload="$asan:$faketime"
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_release_to_os_interval_ms=-1"
    fi
    start_tellaro TZ=Europe/Berlin LD_PRELOAD="$preload" FAKETIME="@2027-01-06 17:59:40" \
        FAKETIME_DONT_FAKE_MONOTONIC=1
}

# The status bar's text as a screen reader reads it.
status_text() {
    atspi describe Status 2>/dev/null
}

status_is() {
    [ "$(status_text)" = "$1" ]
}

# Waits until a control (a box's text) of exactly this name is shown, for
# at most 30 seconds.
expect_shown() {
    atspi find "$1" >/dev/null 2>&1 || fail "$2"
}

# The price before Dial follows the clock past 18:00; a call then costs one
# evening minute, in the cost box and in Log.txt; the price comes back once
# the main window does.
case_priced_call() {
    start_priced
    local main call cost
    main=$(wait_window Tellaro)
    # The clock starts 20 seconds before 18:00: the day's price first.
    wait_until 15 "the status bar does not say the day's price (it says '$(status_text)')" status_is "$DAY"
    wait_until 40 "the status bar does not follow the clock past 18:00 (it says '$(status_text)')" \
        status_is "$EVENING"
    call=$(dial_and_pick_up --modem-receives 'ATDT555\r\n' "$main")
    expect_modem 'ATDT555\r\nATH\r\n'
    click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    cost=$(wait_window "Tellaro\\+")
    expect_shown "The Call Cost 0.040" "the cost box does not say one evening minute"
    expect_file "$PROGRAM_DIR/Log.txt" 'Number,Name,Cost,Date\r\n555,Alice,0.040,1/6/27\r\n'
    press "$cost" Return
    wait_no_window "$CALL_WINDOW"
    wait_window Tellaro >/dev/null
    # Once the cost box is closed, the journal has the call, with the zone
    # and the tariff that priced it.
    expect_journal --now 2027-01-06T18:00:00+01:00 \
        '[1-9][0-9]* \| Alice \| 555 \| 555 \| COM3 \|  \| default \| Acme Voice \| 0\.040 \| answered'
    wait_until 15 "the price does not come back after the call (the status bar says '$(status_text)')" \
        status_is "$EVENING"
    close_program
}

# A tariff broken while the program runs: the next Dial reads it again and
# is refused with the file's line; nothing is dialled or logged, and the
# status bar says the error.
case_broken_tariff() {
    start_priced
    local main refused
    main=$(wait_window Tellaro)
    wait_until 15 "the status bar does not say the tariff's price (it says '$(status_text)')" status_is "$DAY"
    printf '%s\n' '[zones]' 'default =' '[rates]' 'default Mon-Fry * 4' >"$PROGRAM_DIR/rates.tariff"
    local refusal='rates.tariff, line 4: "Mon-Fry" is not a day'
    press "$main" space
    refused=$(wait_window "Tellaro\\+")
    expect_shown "$refusal" "the refusal does not name the file's line"
    press "$refused" Return
    wait_no_window "Tellaro\\+"
    wait_idle "$main"
    no_window "$CALL_WINDOW" || fail "the call window opened for a broken tariff"
    expect_modem_silent
    [ ! -e "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged: $(cat "$PROGRAM_DIR/Log.txt")"
    wait_until 15 "the status bar does not say the broken file's error (it says '$(status_text)')" \
        status_is "$refusal"
    close_program
}

run_case "$@"
