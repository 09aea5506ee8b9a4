#!/usr/bin/env bash
# Checks the rules of docs/ARCHITECTURE.md a machine can check, and names
# each place that breaks one:
#   - code formatted as .clang-format says: product code, tests, benchmarks
#     and fuzz targets;
#   - includes point down the layers: core includes only core, dialer core
#     and dialer, db core and db, report core and report, ipc core, dialer
#     and ipc, tools neither ipc, ui nor app, ui not app;
#   - files are opened, read, written and replaced only in the file layer's
#     platform files (core/Posix*.cpp, core/Win32*.cpp) and, for the device
#     itself, in dialer's serial port platform files.
# Exit code 0 when all hold, 1 otherwise. Needs git and clang-format.
set -uo pipefail
cd "$(dirname "$0")/.."

failed=0
report() {
    local title=$1
    shift
    [ $# -eq 0 ] && return 0
    echo "$title" >&2
    printf '    %s\n' "$@" >&2
    failed=1
}

# --- Formatting
# One clang-format for many files (it names each place it would change).
mapfile -t unformatted < <(git ls-files -- '*.cpp' '*.h' | grep -E '^(app|core|db|dialer|ipc|report|tools|ui|tests|bench|fuzz)/' |
    xargs -r -n 40 -P 2 clang-format --dry-run --Werror 2>&1 | sed -nE 's/^([a-z]+\/[^: ]+):[0-9]+:[0-9]+: error: .*/\1/p' |
    sort -u)
report "Not formatted as .clang-format says (run: clang-format -i FILE):" "${unformatted[@]}"

# --- Includes: the layers a folder may include besides its own.
declare -A may_include=(
    [core]="core"
    [dialer]="core dialer"
    [db]="core db"
    [report]="core report"
    [ipc]="core dialer ipc"
    [tools]="core dialer db report tools"
    [ui]="core dialer db ipc report ui"
    [app]="core dialer db ipc report ui app"
)
upward=()
for folder in "${!may_include[@]}"; do
    allowed=" ${may_include[$folder]} "
    while IFS= read -r hit; do
        # hit: file:line:#include "layer/..."
        layer=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)\/.*/\1/' <<<"$hit")
        [ -n "${may_include[$layer]:-}" ] || continue # not a layer (a generated or a third-party header)
        [[ $allowed == *" $layer "* ]] || upward+=("$hit")
    done < <(git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' -- "$folder/*.cpp" "$folder/*.h" \
        "$folder/*.inc")
done
report "Includes that point up a layer (core: core only; dialer: core, dialer; db: core, db; report: core; ipc: core, dialer; tools: no ipc, ui, app; ui: no app):" \
    "${upward[@]}"

# --- File calls outside the file layer's platform files.
file_calls='(^|[^.>:A-Za-z0-9_])(open|fopen|_wfopen|rename|fsync|fdatasync|mkstemp|CreateFileW|CreateFileA)[[:space:]]*\(|::(open|read|write|rename|fsync|mkstemp)[[:space:]]*\(|\b(std::)?(i|o)?fstream\b'
platform_files='^(core/(Posix|Win32)[^/]*\.cpp|dialer/(Posix|Win32)SerialPort(Opener)?\.cpp)$'
outside=()
while IFS= read -r hit; do
    file=${hit%%:*}
    text=${hit#*:*:}
    [[ $file =~ $platform_files ]] && continue
    [[ $text =~ ^[[:space:]]*// ]] && continue # a comment
    [[ $text =~ STDERR_FILENO ]] && continue # the standard error, not a file
    outside+=("$hit")
done < <(git grep -nE "$file_calls" -- 'app/*.cpp' 'app/*.h' 'core/*.cpp' 'core/*.h' 'db/*.cpp' 'db/*.h' \
    'dialer/*.cpp' 'dialer/*.h' 'report/*.cpp' 'report/*.h' 'tools/*.cpp' 'tools/*.h' 'ipc/*.cpp' 'ipc/*.h' \
    'ui/*.cpp' 'ui/*.h')
report "File calls outside the file layer's platform files (core/Posix*.cpp, core/Win32*.cpp; dialer's serial port and its opener for the device):" \
    "${outside[@]}"

if [ "$failed" = 0 ]; then
    echo "The code is formatted, its includes point down the layers and its file calls are in the file layer."
fi
exit "$failed"
