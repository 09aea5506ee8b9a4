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

# A fresh program folder holding the built program; removed at exit.
make_program_folder() {
    PROGRAM_DIR=$(mktemp -d /tmp/tellaro-e2e.XXXXXX)
    cp "$TELLARO_EXE" "$PROGRAM_DIR/tellaro"
    cleanup_steps+=("rm -rf '$PROGRAM_DIR'")
}

cleanup_steps=()
cleanup() {
    local i
    for ((i = ${#cleanup_steps[@]} - 1; i >= 0; i--)); do
        eval "${cleanup_steps[$i]}" || true
    done
}
trap cleanup EXIT

# Starts the program from a working folder that is not its own (an empty one,
# where a crash may leave its core).
start_tellaro() {
    START_DIR=$(mktemp -d /tmp/tellaro-e2e-cwd.XXXXXX)
    cleanup_steps+=("rm -rf '$START_DIR'")
    (cd "$START_DIR" && ulimit -c unlimited 2>/dev/null; exec env LANG=C LC_ALL=C "$PROGRAM_DIR/tellaro") \
        >"$PROGRAM_DIR/.stdout" 2>&1 &
    TELLARO_PID=$!
    cleanup_steps+=("kill $TELLARO_PID 2>/dev/null")
}

# Prints the id of the visible window with exactly this title, waiting for it.
wait_window() {
    local title=$1 seconds=${2:-60} id
    for ((i = 0; i < seconds * 10; i++)); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        if [ -n "${TELLARO_PID:-}" ] && ! kill -0 "$TELLARO_PID" 2>/dev/null; then
            fail "no window titled '$title': the program has ended"
        fi
        sleep 0.1
    done
    fail "no window titled '$title' within ${seconds}s"
}

# Waits until no visible window has this title.
wait_no_window() {
    local title=$1 seconds=${2:-60}
    for ((i = 0; i < seconds * 10; i++)); do
        xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "the window titled '$title' is still shown after ${seconds}s"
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

# Waits for the program to end and checks its exit code.
wait_exit() {
    local seconds=${1:-60}
    for ((i = 0; i < seconds * 10; i++)); do
        if ! kill -0 "$TELLARO_PID" 2>/dev/null; then
            wait "$TELLARO_PID" && return 0
            fail "the program ended with an error: $(cat "$PROGRAM_DIR/.stdout")"
        fi
        sleep 0.1
    done
    fail "the program did not end within ${seconds}s"
}

# Waits until a file holds the expected text (a device's bytes arrive a
# moment after they are sent), then compares it as expect_file does.
wait_file() {
    local file=$1 expected=$2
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
