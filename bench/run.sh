#!/usr/bin/env bash
# Measures what a user of Tellaro feels, each figure against its floor on the
# same machine in the same run, and prints one table of medians and ratios.
#
#   bench/run.sh
#
# Builds in Release (folder: $TELLARO_BENCH_BUILD, default build-bench),
# prepares the inputs in a temporary folder, runs every benchmark several
# times alternating with its floor, and prints the table. The machine may be
# shared and noisy: only ratios to floors measured alongside are compared.
# Knobs (environment): STARTUP_RUNS (15, also the rounds with and without
# ModemManager), MEMORY_RUNS (5), REPETITIONS (7),
# IDLE_SECONDS (60), LOG_TOOL_RUNS (11), TARIFF_RUNS (11), KEEP=1 keeps the
# temporary folder. ONLY="..." runs only the parts named among startup memory
# inprocess logtool tariff reprice (all of them without it); BENCH_FILTER passes
# --benchmark_filter to the in-process benchmarks.
#
# The start-up figure also times the serial-terminal programs a user of this
# machine would otherwise reach for (TELLARO_BENCH_PEERS, Debian packages that
# are also the programs' names), installed here when missing; one that cannot
# be installed or maps no window keeps its row, marked so, and the run goes on.
set -euo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
. "$REPO/scripts/deps.sh"
tellaro_install_missing "${TELLARO_BUILD_PACKAGES[@]}" "${TELLARO_TEST_PACKAGES[@]}" libbenchmark-dev libxcb1-dev python3 dbus-daemon dbus-bin
BUILD=${TELLARO_BENCH_BUILD:-$REPO/build-bench}
STARTUP_RUNS=${STARTUP_RUNS:-15}
MEMORY_RUNS=${MEMORY_RUNS:-5}
REPETITIONS=${REPETITIONS:-7}
IDLE_SECONDS=${IDLE_SECONDS:-60}
LOG_TOOL_RUNS=${LOG_TOOL_RUNS:-11}
TARIFF_RUNS=${TARIFF_RUNS:-11}
IDLE_PROCESSES=3
TELLARO_BENCH_PEERS=(cutecom gtkterm)

REAL_HOME=${HOME:-}
ONLY=${ONLY:-}
# True when the part named is to run.
part() { [ -z "$ONLY" ] || [[ " $ONLY " == *" $1 "* ]]; }
log() { printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

WORK=$(mktemp -d /tmp/tellaro-bench.XXXXXX)
XVFB_PID=
IDLE_PIDS=()
cleanup() {
    local pid
    for pid in "${IDLE_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
    if [ "${KEEP:-0}" = 1 ]; then log "inputs and raw results kept in $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT

# ------------------------------------------------------------------ build
log "building in Release ($BUILD)"
cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTELLARO_BENCH=ON -DTELLARO_BUILD_TESTS=OFF \
    -DTELLARO_BUILD_UI=ON >"$WORK/build.log" 2>&1 ||
    { tail -n 30 "$WORK/build.log" >&2; exit 1; }
cmake --build "$BUILD" -j"$(nproc)" --target tellaro tellaro-phonebook tellaro-log tellaro-tariff tellaro_bench \
    bench_bare_window bench_map_timer bench_tariff >>"$WORK/build.log" 2>&1 || { grep -E 'error|Error' "$WORK/build.log" | head -n 30 >&2; exit 1; }
BIN=$BUILD/bin
PHONEBOOK=$BUILD/tools/tellaro-phonebook
LOG_TOOL=$BUILD/tools/tellaro-log
TARIFF_TOOL=$BUILD/tools/tellaro-tariff

# ----------------------------------------------------------------- inputs
log "preparing the inputs in $WORK"
"$REPO/bench/make_inputs.sh" csv 200 "$WORK/small.csv"
"$REPO/bench/make_inputs.sh" csv 100000 "$WORK/big.csv"
"$REPO/bench/make_inputs.sh" log 50 "$WORK/Log.txt"
# Ten years of calls: the log a user summarises most.
"$REPO/bench/make_inputs.sh" log 2 "$WORK/Log-2MB.txt"
"$REPO/bench/make_inputs.sh" tariff 100000 "$WORK/deck.tariff"
# The logs a call is finished with, 1 MB and 500 MB (the 50 MB log's calls
# ten times over), each in a folder of its own.
mkdir -p "$WORK/append-1" "$WORK/append-500"
"$REPO/bench/make_inputs.sh" log 1 "$WORK/append-1/Log.txt"
{
    cat "$WORK/Log.txt"
    for _ in $(seq 9); do tail -n +2 "$WORK/Log.txt"; done
} >"$WORK/append-500/Log.txt"
# A log of about 1 GiB that another program left ending in a lone carriage
# return (the 50 MB log's calls twenty times over): a call rewrites it.
mkdir -p "$WORK/rewrite-1024"
{
    cat "$WORK/Log.txt"
    for _ in $(seq 19); do tail -n +2 "$WORK/Log.txt"; done
    printf '\r'
} >"$WORK/rewrite-1024/Log.txt"
for book in small big; do
    mkdir -p "$WORK/$book"
    "$PHONEBOOK" create "$WORK/$book" >/dev/null
    "$PHONEBOOK" import "$WORK/$book" "$WORK/$book.csv" >/dev/null
    # A program folder as the user has it: program, tariffs, the book.
    cmake --install "$BUILD" --prefix "$WORK/$book" >>"$WORK/build.log" 2>&1
done
# The same program folder with the 100,000-prefix tariff as the normal line's:
# the start-up figure with and without it.
mkdir -p "$WORK/small-deck"
cp -a "$WORK/small/." "$WORK/small-deck/"
cp "$WORK/deck.tariff" "$WORK/small-deck/rates.tariff"
# The history window's and reprice's journal: 100,000 calls over two years,
# in a program folder with the small book; three tariffs of 100,000 prefixes.
cp -r "$WORK/small" "$WORK/history"
"$REPO/bench/make_inputs.sh" journal 100000 "$WORK/history/calls.csv"
for deck in 1 2 3; do cp "$WORK/deck.tariff" "$WORK/deck$deck.tariff"; done
BOOK_BYTES=$(stat -c %s "$WORK/big/VQ.DB")
# The inputs on disk before anything is timed: the first flush of a log must
# not carry the 500 MB just written, nor the next ones share the disk with
# their writeback.
sync -f "$WORK"

# ------------------------------------------------------------------ peers
if part startup; then
    # One line per peer in $WORK/peers: name, then its version or "-" and why it
    # has no row of figures. Installed one at a time, so that one that cannot be
    # had leaves the others.
    : >"$WORK/peers"
    for peer in "${TELLARO_BENCH_PEERS[@]}"; do
        tellaro_install_missing "$peer" >>"$WORK/build.log" 2>&1 || log "$peer could not be installed"
        version=$(dpkg-query -W -f='${Version}' "$peer" 2>/dev/null || true)
        if [ -n "$version" ] && command -v "$peer" >/dev/null; then
            printf '%s\t%s\t%s\n' "$peer" "$version" "$(command -v "$peer")" >>"$WORK/peers"
        else
            printf '%s\t-\tnot installed\n' "$peer" >>"$WORK/peers"
        fi
    done
fi

# ---------------------------------------------------------------- display
export XDG_RUNTIME_DIR=$WORK/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || { log "Xvfb did not start"; cat "$WORK/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$WORK/display")
export DISPLAY
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Runs the map timer; appends its line to a results file.
timed() {
    local out=$1
    shift
    # A failed run leaves its error line, which the table leaves out.
    "$BIN/bench_map_timer" "$@" 2>>"$WORK/programs.log" >>"$out" || true
}

# ----------------------------------------------------------------- start-up
if part startup; then
    # The programs of the start-up figure, one a line: a name for the results
    # file, then the command. Tellaro, the bare window with and without a label,
    # and each installed peer.
    {
        printf 'tellaro\t%s\n' "$WORK/small/tellaro"
        printf 'tellaro_deck\t%s\n' "$WORK/small-deck/tellaro"
        printf 'bare\t%s\n' "$BIN/bench_bare_window"
        printf 'label\t%s\n' "$BIN/bench_bare_window --label"
        while IFS=$'\t' read -r peer version command; do
            [ "$version" = - ] || printf '%s\t%s\n' "$peer" "$command"
        done <"$WORK/peers"
    } >"$WORK/startup.programs"

    # Runs every program of the start-up figure (or of the list given third)
    # RUNS times in turn, each run starting with another program; results go
    # to startup<SUFFIX>.<name>.
    startup_runs() {
        local suffix=$1 runs=$2 list=${3:-$WORK/startup.programs} i k j
        local names=() programs=() name command
        while IFS=$'\t' read -r name command; do
            names+=("$name")
            programs+=("$command")
        done <"$list"
        local n=${#names[@]}
        for ((i = 0; i < runs; i++)); do
            for ((k = 0; k < n; k++)); do
                j=$(((i + k) % n))
                # shellcheck disable=SC2086 # the program's words are meant to split
                timed "$WORK/startup$suffix.${names[$j]}" -- ${programs[$j]}
            done
        done
    }
    # Every program of the figure starts with the same fresh home folder, so that
    # none finds a user's settings, and none asks anything at its first start: one
    # round first, not counted, writes what each keeps there (the peers' settings,
    # caches), as for a user who has started them before.
    export HOME=$WORK/home
    mkdir -p "$HOME"
    log "start-up: $STARTUP_RUNS runs each of $(cut -f1 "$WORK/startup.programs" | tr '\n' ' ')in turn (Tellaro with the 200-entry book)"
    startup_runs .first 1
    # A peer that mapped no window in that round gets no more runs: its row says
    # what happened instead.
    cp "$WORK/peers" "$WORK/peers.installed"
    while IFS=$'\t' read -r peer version command; do
        [ "$version" = - ] && continue
        if ! grep -q '^map_ms=' "$WORK/startup.first.$peer" 2>/dev/null; then
            why=$(sed -n 's/^error=//p' "$WORK/startup.first.$peer" 2>/dev/null | head -n 1)
            log "$peer mapped no window: ${why:-no result}"
            sed -i "/^$peer\t/d" "$WORK/startup.programs"
            sed -i "s|^$peer\t.*|$peer\t-\tno window mapped (${why:-no result})|" "$WORK/peers"
        fi
    done <"$WORK/peers.installed"
    startup_runs "" "$STARTUP_RUNS"
    # A desktop session has a session bus; plain Xvfb has none, and Qt's
    # accessibility bridge then tries to start one at a window's first caption.
    if command -v dbus-run-session >/dev/null; then
        log "start-up again inside a session bus"
        export WORK BIN STARTUP_RUNS
        # What the bus starts for the programs (the accessibility registry, for
        # one) writes to the bus's own output: kept out of the table.
        dbus-run-session -- bash -c "$(declare -f timed startup_runs); startup_runs .bus $STARTUP_RUNS" \
            >>"$WORK/programs.log" 2>&1
        # ModemManager on the bus Tellaro looks at (its test mode, one voice
        # modem), then absent: its modems must not add to start-up.
        log "start-up inside a session bus with ModemManager, then without it"
        export REPO
        export -f timed startup_runs
        dbus-run-session -- "$REPO/bench/startup_modem_manager.sh" >>"$WORK/programs.log" 2>&1 ||
            log "start-up with ModemManager failed: $(tail -n 3 "$WORK/programs.log")"
        cat "$WORK/startup-mm.status" >&2 2>/dev/null || true
    fi
    HOME=$REAL_HOME
fi

# ------------------------------------------------------------------- memory
if part memory; then
    log "memory: $MEMORY_RUNS runs each, Tellaro (100,000-record book) alternating with the bare window"
    for ((i = 0; i < MEMORY_RUNS; i++)); do
        timed "$WORK/memory.tellaro" --hold 2 -- "$WORK/big/tellaro"
        timed "$WORK/memory.bare" --hold 2 -- "$BIN/bench_bare_window"
    done
fi

# --------------------------------------------------- idle, while in-process
if part inprocess; then
    # The idle programs only tick their clocks; they run beside the in-process
    # benchmarks (which draw off screen), each measuring its own CPU time. Beside
    # them as many bare windows whose one label shows the time, set each second:
    # what any Qt window with a ticking clock costs on this machine.
    log "idle: $IDLE_PROCESSES Tellaro processes and $IDLE_PROCESSES bare windows with a clock, ${IDLE_SECONDS}s each, in the background"
    for ((i = 0; i < IDLE_PROCESSES; i++)); do
        timed "$WORK/idle.$i" --hold $((IDLE_SECONDS + 2)) --settle 2 -- "$WORK/small/tellaro" &
        IDLE_PIDS+=($!)
        timed "$WORK/idle-clock.$i" --hold $((IDLE_SECONDS + 2)) --settle 2 -- "$BIN/bench_bare_window" --clock &
        IDLE_PIDS+=($!)
    done

    log "big book, scrolling, long log, a call with a 1 MB and a 500 MB log and one with a 1 GiB log rewritten, dial: $REPETITIONS repetitions, interleaved with the floors"
    QT_QPA_PLATFORM=offscreen "$BIN/tellaro_bench" --data="$WORK" --benchmark_repetitions="$REPETITIONS" \
        --benchmark_enable_random_interleaving=true --benchmark_out="$WORK/inprocess.json" \
        ${BENCH_FILTER:+--benchmark_filter="$BENCH_FILTER"} \
        --benchmark_out_format=json >"$WORK/inprocess.txt" 2>>"$WORK/programs.log" ||
        { cat "$WORK/inprocess.txt" >&2; exit 1; }

    for pid in "${IDLE_PIDS[@]}"; do wait "$pid" || true; done
    IDLE_PIDS=()
    cat "$WORK"/idle.* >"$WORK/idle" 2>/dev/null || true
    cat "$WORK"/idle-clock.* >"$WORK/idle-clock" 2>/dev/null || true
fi

# Runs the command given and appends its wall time to the results file named.
timed_ms() {
    local out=$1 start end
    shift
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    echo "ms=$(python3 -c "print(($end - $start) * 1000)")" >>"$out"
}

# ---------------------------------------------------------------- log tool
if part logtool; then
    # The call-log tool's summary of the 2 MB log, and its summary, export and
    # chart of the 50 MB log, with wc -l reading the 50 MB file beside them for
    # scale, in turn, all from the page cache (the files are read once first).
    # The logs' dates are day/month/year.
    log "log tool: $LOG_TOOL_RUNS runs each, tellaro-log summary of the 2 MB log, summary, export and chart and wc -l of the 50 MB log, in turn"
    cat "$WORK/Log.txt" "$WORK/Log-2MB.txt" >/dev/null
    "$LOG_TOOL" summary --date-format dd/MM/yy "$WORK/Log.txt" >"$WORK/logtool.out" 2>>"$WORK/programs.log" ||
        { log "tellaro-log could not summarise the log"; tail -n 5 "$WORK/programs.log" >&2; exit 1; }
    for ((i = 0; i < LOG_TOOL_RUNS; i++)); do
        timed_ms "$WORK/logtool.small" "$LOG_TOOL" summary --date-format dd/MM/yy "$WORK/Log-2MB.txt"
        timed_ms "$WORK/logtool.tellaro" "$LOG_TOOL" summary --date-format dd/MM/yy "$WORK/Log.txt"
        timed_ms "$WORK/logtool.wc" wc -l "$WORK/Log.txt"
        timed_ms "$WORK/logtool.export" "$LOG_TOOL" export --csv --date-format dd/MM/yy "$WORK/Log.txt"
        timed_ms "$WORK/logtool.chart" "$LOG_TOOL" chart --svg - --date-format dd/MM/yy "$WORK/Log.txt"
    done
fi

# ------------------------------------------------------------------ tariffs
if part tariff; then
    # tellaro-tariff check of a tariff of 100,000 prefixes against sort of the
    # same file, in turn, from the page cache, both in the C locale; then the
    # lookup of one number's zone and rate and a 1,000-hour call in process.
    log "tariffs: $TARIFF_RUNS runs each of tellaro-tariff check and sort of a 100,000-prefix tariff, in turn; its lookups and a 1,000-hour call in process"
    cat "$WORK/deck.tariff" >/dev/null
    "$TARIFF_TOOL" check "$WORK/deck.tariff" >"$WORK/tariff.out" 2>&1 ||
        { log "the benchmark's tariff does not load"; cat "$WORK/tariff.out" >&2; exit 1; }
    (
        export LC_ALL=C
        for ((i = 0; i < TARIFF_RUNS; i++)); do
            timed_ms "$WORK/tariff.check" "$TARIFF_TOOL" check "$WORK/deck.tariff"
            timed_ms "$WORK/tariff.sort" sort "$WORK/deck.tariff"
        done
    )
    "$BIN/bench_tariff" --tariff="$WORK/deck.tariff" --benchmark_repetitions="$REPETITIONS" \
        --benchmark_out="$WORK/tariff.json" --benchmark_out_format=json >"$WORK/tariff.txt" 2>>"$WORK/programs.log" ||
        { cat "$WORK/tariff.txt" >&2; exit 1; }
fi

# ------------------------------------------------------------------ reprice
if part reprice; then
    # tellaro-tariff reprice of the journal's 100,000 calls under three
    # tariffs of 100,000 prefixes, the whole process, from the page cache.
    log "reprice: $TARIFF_RUNS runs of tellaro-tariff reprice of 100,000 calls under three 100,000-prefix tariffs"
    cat "$WORK/history/calls.csv" "$WORK"/deck?.tariff >/dev/null
    "$TARIFF_TOOL" reprice --folder "$WORK/history" "$WORK"/deck?.tariff >"$WORK/reprice.out" 2>&1 ||
        { log "reprice failed"; tail -n 5 "$WORK/reprice.out" >&2; exit 1; }
    for ((i = 0; i < TARIFF_RUNS; i++)); do
        timed_ms "$WORK/reprice.runs" "$TARIFF_TOOL" reprice --folder "$WORK/history" "$WORK"/deck?.tariff
    done
fi

# -------------------------------------------------------------------- table
python3 "$REPO/bench/summarize.py" "$WORK" "$BOOK_BYTES" "$IDLE_SECONDS"
