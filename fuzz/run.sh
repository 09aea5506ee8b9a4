#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for SECONDS seconds, starting
# from its kept corpus in fuzz/corpus/<target>/. New inputs go to a scratch
# folder, never into the kept corpus. Any finding (crash, sanitizer report,
# leak, timeout over 10 s, memory over 2048 MB) fails the run; its input is
# kept in <build>/fuzz-findings/<target>/.
#
#   fuzz/run.sh 5                the short check: every seed runs, then 5 s of fuzzing each
#   fuzz/run.sh 600              ten minutes each
#   FUZZ_JOBS=2 fuzz/run.sh 600  two targets at a time
#   FUZZ_TARGETS="rates settings" fuzz/run.sh 60   only these targets
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz under the
# repository root), FUZZ_JOBS (targets run at once, default 1), FUZZ_TARGETS,
# FUZZ_WORK (a folder that keeps the inputs found, to go on from them later;
# by default a temporary folder that is removed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

seconds="${1:-}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: $0 SECONDS" >&2
    exit 2
fi
build="${FUZZ_BUILD:-build-fuzz}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
jobs="${FUZZ_JOBS:-1}"

for tool in clang clang++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is needed for the fuzz targets (Debian: clang-14 libclang-rt-14-dev)" >&2
        exit 1
    fi
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELLARO_FUZZ=ON \
    -DTELLARO_BUILD_UI=OFF -DTELLARO_BUILD_TESTS=OFF >/dev/null
if [ -n "${FUZZ_TARGETS:-}" ]; then
    read -r -a targets <<<"$FUZZ_TARGETS"
    cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"
else
    cmake --build "$build" --target fuzzers -j2
    targets=()
    for exe in "$build"/fuzz/fuzz_*; do
        [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets were built" >&2
    exit 1
fi

if [ -n "${FUZZ_WORK:-}" ]; then
    # A kept work folder: a later run goes on from the inputs found before.
    scratch="$FUZZ_WORK"
    mkdir -p "$scratch"
else
    scratch="$(mktemp -d "${TMPDIR:-/tmp}/tellaro-fuzz-run-XXXXXX")"
    trap 'rm -rf "$scratch"' EXIT
fi
findings="$build/fuzz-findings"

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# Runs one target; its log goes to the scratch folder.
run_target() {
    local name="$1"
    local exe="$build/fuzz/fuzz_$name"
    local seeds="$root/fuzz/corpus/$name"
    if [ ! -x "$exe" ]; then
        echo "fuzz_$name was not built" >"$scratch/$name.log"
        return 1
    fi
    mkdir -p "$scratch/$name" "$scratch/tmp-$name" "$findings/$name"
    local dirs=("$scratch/$name")
    [ -d "$seeds" ] && dirs+=("$seeds")
    # The target's own temporary folder goes inside the scratch folder, so a
    # run that stops on a finding leaves nothing behind in /tmp.
    (cd "$scratch" && TMPDIR="$scratch/tmp-$name" nice "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$name/" "${dirs[@]}") >"$scratch/$name.log" 2>&1
}

# Prints one target's result line: execs per second and coverage.
report() {
    local name="$1" status="$2"
    local log="$scratch/$name.log"
    local last execs rate
    last="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
    printf '%-14s %-6s execs %-10s exec/s %-8s %s\n' "$name" "$status" "${execs:-?}" "${rate:-?}" \
        "$(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$last" || true)"
}

failed=()
declare -A pids=()
wait_one() {
    local done_pid name
    wait -n "${!pids[@]}" 2>/dev/null || true
    for done_pid in "${!pids[@]}"; do
        if ! kill -0 "$done_pid" 2>/dev/null; then
            name="${pids[$done_pid]}"
            unset "pids[$done_pid]"
            if wait "$done_pid"; then
                report "$name" ok
            else
                report "$name" FAILED
                failed+=("$name")
                echo "---- fuzz_$name ----"
                grep -E -A30 'ERROR|invariant failed|==[0-9]+==' "$scratch/$name.log" | head -n 60 || true
                echo "input kept in $findings/$name/"
            fi
        fi
    done
}

echo "Fuzzing ${#targets[@]} target(s) for ${seconds}s each, $jobs at a time"
for name in "${targets[@]}"; do
    while [ ${#pids[@]} -ge "$jobs" ]; do wait_one; done
    run_target "$name" &
    pids[$!]="$name"
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found problems in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing: ${#targets[@]} passed, 0 failed"
