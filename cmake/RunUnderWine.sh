#!/usr/bin/env bash
# Runs a Windows test program under Wine (the command given, Wine's launcher
# first) for ctest:
# - the carriage returns are taken out of its standard output: ctest lists a
#   program's cases line by line, and a "\r" left at a line's end would become
#   part of a case's name;
# - a launch that fails before the program writes anything (Wine's launcher
#   ends at once, with an error and no output, about once in thousands of
#   starts on a busy machine) is made again, at most twice, and said so on
#   standard error. Every test program writes its first line as it starts, so
#   a program that fails after it has started is never run again, and one that
#   cannot start at all fails all three times.
# The program's exit code is kept.
out=$(mktemp "${TMPDIR:-/tmp}/tellaro-wine-out.XXXXXX") || exit 1
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
    # Into a file, not a pipe: a Wine process the launch starts (the Wine
    # server and its services, the first time) inherits the output and
    # outlives the program, and a pipe would stay open until it ends.
    "$@" >"$out"
    status=$?
    tr -d '\r' <"$out"
    if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 3 ]; then
        exit "$status"
    fi
    echo "RunUnderWine: $1 ended with $status before the program wrote anything; starting it again" >&2
    sleep 1
done
