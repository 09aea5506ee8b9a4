#!/usr/bin/env bash
# Writes the benchmark inputs that need no program:
#   make_inputs.sh csv N FILE     a phone-book CSV of N distinct entries
#   make_inputs.sh log MB FILE    a call log of about MB megabytes
set -euo pipefail

case "${1:-}" in
csv)
    awk -v n="$2" 'BEGIN {
        split("Smith Jones Taylor Brown Williams Wilson Johnson Davies Robinson Wright Thompson Evans Walker White Roberts Green Hall Wood Jackson Clarke", last, " ")
        split("Oliver Amelia George Isla Harry Ava Noah Mia Jack Ivy Leo Lily Arthur Freya Oscar Grace Charlie Rosie Henry Ella", first, " ")
        print "Name,Number"
        for (i = 0; i < n; i++)
            printf "%s %s %06d,0%03d %07d\n", last[i % 20 + 1], first[int(i / 20) % 20 + 1], i, 100 + i % 900, (i * 7919) % 10000000
    }' >"$3"
    ;;
log)
    awk -v mb="$2" 'BEGIN {
        ORS = "\r\n"
        print "Number,Name,Cost,Date"
        target = mb * 1024 * 1024; size = 23; i = 0
        while (size < target) {
            line = sprintf("0%03d%07d,Caller %06d,%d.%03d,%02d/%02d/%02d", 100 + i % 900, (i * 7919) % 10000000, i % 1000000, i % 7, (i * 37) % 1000, i % 28 + 1, i % 12 + 1, 20 + i % 7)
            print line
            size += length(line) + 2; i++
        }
    }' >"$3"
    ;;
*)
    echo "usage: $0 csv N FILE | log MB FILE" >&2
    exit 2
    ;;
esac
