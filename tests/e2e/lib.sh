# Shared steps of the end-to-end tests. They run under a private Xvfb (no window
# manager), drive the real program with xdotool and read the files it leaves.
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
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

cleanup_steps=()
cleanup() {
    local i
    for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do
        eval "${cleanup_steps[$i]}" || true
    done
}
trap cleanup EXIT

# Waits until a command succeeds, trying every 0.1 s for at most SECONDS;
# fails the test with the description when it never does.
#   wait_until SECONDS DESCRIPTION COMMAND [ARG...]
wait_until() {
    local seconds=$1 what=$2 i
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@" || fail "$what (waited ${seconds}s)"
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
# Returns once the link is there; its process id is in MODEM_PID.
start_modem() {
    local port=${1:-COM3}
    "$E2E_MODEM" "$PROGRAM_DIR/$port" "$PROGRAM_DIR/.modem" >/dev/null &
    MODEM_PID=$!
    cleanup_steps+=("kill $MODEM_PID 2>/dev/null")
    wait_until 10 "the modem made no port $port" test -L "$PROGRAM_DIR/$port"
}

# Starts one copy of the program from a working folder that is not its own
# (an empty one, where a crash may leave its core), with the environment
# given as NAME=VALUE arguments (LANG and LC_ALL are C unless given). Its
# output is added to $PROGRAM_DIR/.stdout; its process id is in TELLARO_PID.
#   start_tellaro [NAME=VALUE...]
start_tellaro() {
    if [ -z "${START_DIR:-}" ]; then
        START_DIR=$(mktemp -d /tmp/tellaro-e2e-cwd.XXXXXX)
        cleanup_steps+=("rm -rf '$START_DIR'")
    fi
    (cd "$START_DIR" && ulimit -c unlimited 2>/dev/null; exec env LANG=C LC_ALL=C "$@" "$PROGRAM_DIR/tellaro") \
        >>"$PROGRAM_DIR/.stdout" 2>&1 &
    TELLARO_PID=$!
    cleanup_steps+=("kill $TELLARO_PID 2>/dev/null")
}

# Prints the id of the visible window with exactly this title shown by one
# copy of the program (the last one started unless PID is given), waiting
# for it; fails at once when that copy has ended.
#   wait_window TITLE [PID]
wait_window() {
    local title=$1 pid=${2:-$TELLARO_PID} seconds=60 id i
    for ((i = 0; i < seconds * 10; i++)); do
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || fail "no window titled '$title': the program ($pid) has ended"
        sleep 0.1
    done
    fail "the program ($pid) shows no window titled '$title' within ${seconds}s"
}

# Waits until no visible window has this title.
wait_no_window() {
    local title=$1
    wait_until 60 "the window titled '$title' is still shown" \
        eval "! xdotool search --onlyvisible --name '^${title}\$' >/dev/null 2>&1"
}

# Presses keys in a window (focus first: there is no window manager).
press() {
    local id=$1
    shift
    xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
    sleep 0.2
    xdotool key --clearmodifiers "$@"
}

# Clicks at a place inside a window.
click_at() {
    local id=$1 x=$2 y=$3
    xdotool mousemove --window "$id" "$x" "$y"
    sleep 0.1
    xdotool click 1
}

# Waits for one copy of the program (the last one started unless PID is
# given) to end and checks its exit code.
#   wait_exit [PID]
wait_exit() {
    local pid=${1:-$TELLARO_PID}
    wait_until 60 "the program ($pid) did not end" eval "! kill -0 $pid 2>/dev/null"
    wait "$pid" || fail "the program ended with an error: $(cat "$PROGRAM_DIR/.stdout")"
}

# Waits until a file holds the expected text (a device's bytes arrive a
# moment after they are sent), then compares it as expect_file does.
wait_file() {
    local file=$1 expected=$2 i
    for ((i = 0; i < 100; i++)); do
        cmp -s "$file" <(printf "$expected") && return 0
        sleep 0.1
    done
    expect_file "$file" "$expected"
}

# Compares a file's bytes with the expected text (given with printf escapes).
expect_file() {
    local file=$1 expected=$2
    [ -f "$file" ] || fail "$file is missing"
    if ! cmp -s "$file" <(printf "$expected"); then
        echo "expected:" >&2
        printf "$expected" | od -c >&2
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
