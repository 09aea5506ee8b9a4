# Shared steps of the end-to-end tests. They run under a private Xvfb (no window
# manager), drive the real program with xdotool and read the files it leaves.
#
# A script holds cases, each a function case_NAME, and ends with
#   run_case "$@"
# `bash SCRIPT NAME` runs one case (ctest runs each as its own entry, on its
# own Xvfb); `bash SCRIPT` runs them all, one after another. A case passes
# when it returns, fails through `fail`, and is skipped through `skip`.
# Every wait has a limit and waits for a condition, never for a fixed time.
# shellcheck shell=bash
set -euo pipefail

# shellcheck disable=SC2034 # for the scripts that source this file
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The exit code ctest counts as a skipped case (SKIP_RETURN_CODE).
E2E_SKIPPED=77

# Hooks a script may set to say more when a case fails: each is a command run
# before the program's own output is shown.
fail_reports=()

fail() {
    echo "FAIL: $*" >&2
    local report
    for report in "${fail_reports[@]}"; do
        eval "$report" >&2 || true
    done
    # What the program printed tells why a window never came.
    if [ -n "${PROGRAM_DIR:-}" ] && [ -s "$PROGRAM_DIR/.stdout" ]; then
        echo "--- the program printed:" >&2
        tail -n 20 "$PROGRAM_DIR/.stdout" >&2
    fi
    # A program that crashed left a core in its working folder (where the
    # system writes cores there): its stack says where.
    local core
    for core in "${START_DIR:-/nonexistent}"/core*; do
        [ -f "$core" ] || continue
        if command -v gdb >/dev/null; then
            echo "--- the program crashed; its stack:" >&2
            gdb -batch -nx -ex "thread apply all bt 20" "$PROGRAM_DIR/tellaro" "$core" 2>/dev/null | tail -n 80 >&2
        else
            echo "--- the program crashed and left $core (no gdb here to read it)" >&2
        fi
    done
    exit 1
}

# Ends the case as skipped, saying why: for what this machine cannot offer,
# never for a fault.
skip() {
    echo "SKIPPED: $*" >&2
    exit "$E2E_SKIPPED"
}

cleanup_steps=()
cleanup() {
    local i
    for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do
        eval "${cleanup_steps[$i]}" || true
    done
}
trap cleanup EXIT

# Runs the case named in the arguments, or every case of the calling script,
# each in a process of its own, when none is named.
run_case() {
    local script name status=0
    script=$(basename "$0" .sh)
    if [ $# -eq 0 ]; then
        for name in $(declare -F | sed -n 's/^declare -f case_//p'); do
            bash "$0" "$name" || status=$?
            [ "$status" = 0 ] || [ "$status" = "$E2E_SKIPPED" ] || exit "$status"
        done
        return 0
    fi
    name=$1
    declare -F "case_$name" >/dev/null || {
        echo "$script has no case '$name'; its cases: $(declare -F | sed -n 's/^declare -f case_//p' | tr '\n' ' ')" >&2
        exit 2
    }
    "case_$name"
    echo "$script.$name: passed"
}

# Tries a command every 0.1 s until it succeeds, for at most SECONDS; false
# when it never does.
#   try_until SECONDS COMMAND [ARG...]
try_until() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# Waits until a command succeeds, as try_until; fails the test with the
# description when it never does.
#   wait_until SECONDS DESCRIPTION COMMAND [ARG...]
wait_until() {
    local seconds=$1 what=$2
    shift 2
    try_until "$seconds" "$@" || fail "$what (waited ${seconds}s)"
}

# True once a process has ended.
ended() {
    ! kill -0 "$1" 2>/dev/null
}

# A fresh program folder holding the built program, removed at exit. Each
# option writes one of its files (contents with printf's backslash escapes):
#   make_program_folder [--book CSV] [--rates TEXT] [--rates2 TEXT] [--settings TEXT]
# --book makes the phone book with the phone-book tool and imports the CSV.
make_program_folder() {
    PROGRAM_DIR=$(mktemp -d /tmp/tellaro-e2e.XXXXXX)
    cleanup_steps+=("rm -rf '$PROGRAM_DIR'")
    cp "$TELLARO_EXE" "$PROGRAM_DIR/tellaro"
    while [ $# -gt 0 ]; do
        case "$1" in
        --book) make_phone_book "$2" ;;
        --rates) printf '%b' "$2" >"$PROGRAM_DIR/rates.dat" ;;
        --rates2) printf '%b' "$2" >"$PROGRAM_DIR/rates2.dat" ;;
        --settings) printf '%b' "$2" >"$PROGRAM_DIR/settings.dat" ;;
        *) fail "make_program_folder: unknown option $1" ;;
        esac
        shift 2
    done
}

# Makes the program folder's phone book holding the entries of a CSV text
# (printf's backslash escapes), as a user's import would.
make_phone_book() {
    "$TELLARO_PHONEBOOK" create "$PROGRAM_DIR" >/dev/null || fail "the phone-book tool could not make the book"
    printf '%b' "$1" >"$PROGRAM_DIR/.book.csv"
    "$TELLARO_PHONEBOOK" import "$PROGRAM_DIR" "$PROGRAM_DIR/.book.csv" >/dev/null ||
        fail "the phone-book tool could not import the entries"
}

# Starts the pseudo-terminal modem, linked in the program folder as a port
# ("COM3" unless named), that appends what it receives to $PROGRAM_DIR/.modem.
# Returns once the link is there; its process id is in MODEM_PID, its port's
# name in MODEM_PORT.
start_modem() {
    MODEM_PORT=${1:-COM3}
    "$E2E_MODEM" "$PROGRAM_DIR/$MODEM_PORT" "$PROGRAM_DIR/.modem" >/dev/null &
    MODEM_PID=$!
    cleanup_steps+=("kill $MODEM_PID 2>/dev/null")
    wait_until 10 "the modem made no port $MODEM_PORT" test -L "$PROGRAM_DIR/$MODEM_PORT"
}

# What the modem received, without the marks modem_caught_up wrote.
modem_received() {
    [ -f "$PROGRAM_DIR/.modem" ] || return 0
    sed 's/<e2e mark [0-9]*>//g' "$PROGRAM_DIR/.modem"
}

# Returns once the modem has passed on every byte the program wrote to its
# port so far: a mark written to the port after them arrives after them.
modem_caught_up() {
    MODEM_MARKS=$((${MODEM_MARKS:-0} + 1))
    local mark="<e2e mark $MODEM_MARKS>"
    printf '%s' "$mark" >"$PROGRAM_DIR/$MODEM_PORT" || fail "cannot write to the modem's port"
    wait_until 30 "the modem did not pass on what its port was sent" grep -qF "$mark" "$PROGRAM_DIR/.modem"
}

# True when the modem received exactly this (printf escapes).
modem_holds() {
    cmp -s <(modem_received) <(printf "%b" "$1")
}

# Fails unless the modem received exactly this (printf escapes), waiting for
# bytes still on their way (a device's bytes arrive a moment after they are
# sent).
expect_modem() {
    local expected=$1
    try_until 30 modem_holds "$expected" && return 0
    modem_received >"$PROGRAM_DIR/.modem.received"
    expect_file "$PROGRAM_DIR/.modem.received" "$expected"
}

# Fails when the modem received anything: for a step that must write nothing
# to the port, once that step is over.
expect_modem_silent() {
    modem_caught_up
    [ -z "$(modem_received)" ] || fail "the modem received: $(modem_received | od -c)"
}

# A runtime folder of the test's own (XDG_RUNTIME_DIR), where the channel
# between copies of the program lives, removed at exit.
private_runtime_folder() {
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/tellaro-e2e-run.XXXXXX)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    cleanup_steps+=("rm -rf '$XDG_RUNTIME_DIR'")
}

# Starts one copy of the program from a working folder that is not its own
# (an empty one, where a crash may leave its core), with the environment
# given as NAME=VALUE arguments (LANG and LC_ALL are C unless given) and the
# command-line arguments after `--`. Its output is added to
# $PROGRAM_DIR/.stdout; its process id is in TELLARO_PID.
#   start_tellaro [NAME=VALUE...] [-- ARG...]
start_tellaro() {
    local environment=() arguments=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        environment+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    arguments=("$@")
    if [ -z "${START_DIR:-}" ]; then
        START_DIR=$(mktemp -d /tmp/tellaro-e2e-cwd.XXXXXX)
        cleanup_steps+=("rm -rf '$START_DIR'")
    fi
    (cd "$START_DIR" && ulimit -c unlimited 2>/dev/null; exec env LANG=C LC_ALL=C "${environment[@]}" \
        "$PROGRAM_DIR/tellaro" "${arguments[@]}") >>"$PROGRAM_DIR/.stdout" 2>&1 &
    TELLARO_PID=$!
    cleanup_steps+=("kill $TELLARO_PID 2>/dev/null")
}

# The ids of the visible windows with exactly this title, of one copy of the
# program when a PID is given.
windows_titled() {
    local title=$1 pid=${2:-}
    if [ -n "$pid" ]; then
        xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null || true
    else
        xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true
    fi
}

# Prints the id of the visible window with exactly this title shown by one
# copy of the program (the last one started unless PID is given), waiting
# for it; fails at once when that copy has ended.
#   wait_window TITLE [PID]
wait_window() {
    local title=$1 pid=${2:-$TELLARO_PID} seconds=60 id i
    for ((i = 0; i < seconds * 10; i++)); do
        id=$(windows_titled "$title" "$pid" | head -n 1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        ended "$pid" && fail "no window titled '$title': the program ($pid) has ended"
        sleep 0.1
    done
    fail "the program ($pid) shows no window titled '$title' within ${seconds}s"
}

# Waits until no visible window has this title (of one copy when PID is given).
#   wait_no_window TITLE [PID]
wait_no_window() {
    local title=$1 pid=${2:-}
    wait_until 60 "the window titled '$title' is still shown" no_window "$title" "$pid"
}

# True when no visible window has this title (of one copy when PID is given).
#   no_window TITLE [PID]
no_window() {
    [ -z "$(windows_titled "$1" "${2:-}")" ]
}

# Returns once the program has handled every event sent to its window
# before, the handlers of keys and clicks included (tests/e2e/e2e_window.cpp).
wait_idle() {
    "$E2E_WINDOW" sync "$1" 60 || fail "the window $1 does not handle its events"
}

# Asks a window to close as a window manager's close box does.
close_window() {
    "$E2E_WINDOW" close "$1" || fail "cannot ask the window $1 to close"
}

# Presses keys in a window: focus first (there is no window manager), and
# the keys only once the program has taken the focus in.
press() {
    local id=$1
    shift
    timeout 10 xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id" ||
        fail "cannot focus the window $id"
    wait_idle "$id"
    xdotool key --clearmodifiers "$@"
}

# Types a text into the focused control of a window.
type_text() {
    local id=$1 text=$2
    timeout 10 xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id" ||
        fail "cannot focus the window $id"
    wait_idle "$id"
    xdotool type --delay 20 "$text"
}

# Clicks at a place inside a window, once the program has seen the pointer
# come there.
click_at() {
    local id=$1 x=$2 y=$3
    xdotool mousemove --window "$id" "$x" "$y"
    wait_idle "$id"
    xdotool click 1
}

# The call window's title: "Response" where the count is the user's (a
# modem, a phone app); on a line that reports its progress, who is called and
# how the call stands ("Callee (200) - Ringing").
CALL_WINDOW='(Response|.+ - (Calling|Ringing|Connected|Hanging up|Ended: .*))'

# The program read and driven as a screen reader does (AT-SPI,
# tests/e2e/atspi_controls.py): a private session bus and the accessibility
# bus on it, for the program started after it.
start_accessibility_bus() {
    local launcher=/usr/libexec/at-spi-bus-launcher bus_dir
    [ -x "$launcher" ] || fail "$launcher is missing (Debian: at-spi2-core)"
    bus_dir=$(mktemp -d /tmp/tellaro-e2e-bus.XXXXXX)
    cleanup_steps+=("rm -rf '$bus_dir'")
    dbus-daemon --session --fork --address="unix:path=$bus_dir/bus" --print-pid=3 3>"$bus_dir/pid"
    cleanup_steps+=("kill \$(cat '$bus_dir/pid')")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus_dir/bus"
    # The launcher starts the accessibility bus and its registry, and stops
    # them when it ends.
    setsid "$launcher" --launch-immediately >"$bus_dir/launcher.log" 2>&1 &
    cleanup_steps+=("kill -- -$! 2>/dev/null")
    wait_until 10 "the accessibility bus did not start" accessibility_bus_up
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

accessibility_bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

# atspi_controls.py on the last copy started: atspi COMMAND [NAME]
atspi() {
    /usr/bin/python3 "$E2E_DIR/atspi_controls.py" "$TELLARO_PID" "$@"
}

# True when the control so named (an edit field's accessible name) holds
# this text.
control_holds() {
    [ "$(atspi text "$1" 2>/dev/null)" = "$2" ]
}

# Window-relative places of the call window's buttons.
# shellcheck disable=SC2034 # Start Timer is clicked by the scripts
START_BTN_X=124 START_BTN_Y=32
RETURN_BTN_X=124
RETURN_BTN_Y=116

# Dials from the main window and answers the pick-up box; prints the id of
# the call window.
#   dial_and_pick_up [--key KEY] [--pid PID] [--modem-receives TEXT] MAIN
# KEY presses Dial (Space by default: the focus starts on Dial); with
# --modem-receives the modem must have received TEXT (printf escapes) while
# the pick-up box is shown, before it is answered.
dial_and_pick_up() {
    local key=space pid=$TELLARO_PID sent=
    while [ $# -gt 1 ]; do
        case "$1" in
        --key) key=$2 ;;
        --pid) pid=$2 ;;
        --modem-receives) sent=$2 ;;
        *) fail "dial_and_pick_up: unknown option $1" ;;
        esac
        shift 2
    done
    local main=$1 pickup
    press "$main" "$key"
    pickup=$(wait_window Information "$pid")
    [ -z "$sent" ] || expect_modem "$sent"
    press "$pickup" Return
    wait_window Response "$pid"
}

# Stops the count in the call window and answers the cost box; returns once
# the call window is gone and the main window shown again.
#   finish_call [--key KEY] [--pid PID] CALL
# Stop Timer & Return is clicked, or KEY pressed (the focus is on it while
# the count runs).
finish_call() {
    local key='' pid=$TELLARO_PID
    while [ $# -gt 1 ]; do
        case "$1" in
        --key) key=$2 ;;
        --pid) pid=$2 ;;
        *) fail "finish_call: unknown option $1" ;;
        esac
        shift 2
    done
    local call=$1 cost
    if [ -n "$key" ]; then
        press "$call" "$key"
    else
        click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    fi
    cost=$(wait_window "Tellaro\\+" "$pid")
    press "$cost" Return
    wait_no_window "$CALL_WINDOW" "$pid"
    wait_window Tellaro "$pid" >/dev/null
}

# A whole call on the modem from the main window: Dial, the pick-up box's
# OK, Stop Timer & Return, the cost box's OK.
#   modem_call [--pid PID] MAIN
modem_call() {
    local pid=$TELLARO_PID
    if [ "$1" = --pid ]; then
        pid=$2
        shift 2
    fi
    finish_call --pid "$pid" "$(dial_and_pick_up --pid "$pid" "$1")"
}

# Presses Dial where the dial must be refused (Space: the focus starts on
# it; or KEY): waits for the box that says why and answers it; fails when a
# call window stays or comes, the modem (when there is one) received
# anything, or a call was logged. WHY ends the messages ("without baresip").
#   expect_dial_refused [--key KEY] WHY
expect_dial_refused() {
    local key=space
    if [ "$1" = --key ]; then
        key=$2
        shift 2
    fi
    local why=$1 main box
    main=$(wait_window Tellaro)
    press "$main" "$key"
    box=$(wait_window "Tellaro\\+")
    wait_no_window "$CALL_WINDOW"
    press "$box" Return
    wait_no_window "Tellaro\\+"
    wait_idle "$main"
    no_window "$CALL_WINDOW" || fail "the call window opened $why"
    [ -z "${MODEM_PORT:-}" ] || expect_modem_silent
    [ ! -e "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged $why: $(cat "$PROGRAM_DIR/Log.txt")"
}

# Closes the main window of one copy (the last one started unless PID is
# given) and waits for that copy to end well.
#   close_program [PID]
close_program() {
    local pid=${1:-$TELLARO_PID}
    close_window "$(wait_window Tellaro "$pid")"
    wait_exit "$pid"
}

# Waits for one copy of the program (the last one started unless PID is
# given) to end and checks its exit code.
#   wait_exit [PID]
wait_exit() {
    local pid=${1:-$TELLARO_PID}
    wait_until 60 "the program ($pid) did not end" ended "$pid"
    wait "$pid" || fail "the program ended with an error: $(cat "$PROGRAM_DIR/.stdout")"
}

# True when a file holds exactly this (printf escapes).
file_holds() {
    cmp -s "$1" <(printf "%b" "$2")
}

# Waits until a file holds the expected text, then compares it as
# expect_file does.
wait_file() {
    try_until 30 file_holds "$1" "$2" 2>/dev/null || true
    expect_file "$1" "$2"
}

# Compares a file's bytes with the expected text (given with printf escapes).
expect_file() {
    local file=$1 expected=$2
    [ -f "$file" ] || fail "$file is missing"
    if ! cmp -s "$file" <(printf "%b" "$expected"); then
        echo "expected:" >&2
        printf "%b" "$expected" | od -c >&2
        echo "got:" >&2
        od -c "$file" >&2
        fail "$file does not hold what it should"
    fi
}

# The moment a test starts, for expect_dated_file.
test_started=$(date +%s)

# Compares a file of dated lines (a log) with the expected text, where each
# "@DATE@" stands for the last field of a line dated on a day the test ran,
# in the date form given: a test that runs across midnight logs either day.
#   expect_dated_file FILE DATE-FORMAT EXPECTED
expect_dated_file() {
    local file=$1 format=$2 expected=$3 first last
    [ -f "$file" ] || fail "$file is missing"
    first=$(date -d "@$test_started" +"$format")
    last=$(date +"$format")
    FIRST=$first LAST=$last perl -pe 's/,\K(\Q$ENV{FIRST}\E|\Q$ENV{LAST}\E)(?=\r?$)/\@DATE\@/' "$file" \
        >"$file.dated"
    expect_file "$file.dated" "$expected"
}

# Checks the journal "calls.csv" the program wrote, read by Python's csv
# module (tests/e2e/journal_rows.py): one pattern per record, in order, each
# matching "Seconds | Name | Number | Dialled | Line | Carrier | Zone |
# Tariff | Cost | Outcome" in full. --now ISO-TIME first for a program on a
# faked clock: its starts are near that time.
#   expect_journal [--now ISO-TIME] PATTERN...
expect_journal() {
    local now=()
    if [ "${1-}" = --now ]; then
        now=(--now "$2")
        shift 2
    fi
    python3 "$E2E_DIR/journal_rows.py" "${now[@]}" "$PROGRAM_DIR/calls.csv" "$@" \
        || fail "the journal is not as it should be"
}
