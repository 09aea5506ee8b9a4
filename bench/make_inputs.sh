#!/usr/bin/env bash
# Writes the benchmark inputs that need no program:
#   make_inputs.sh csv N FILE     a phone-book CSV of N distinct entries
#   make_inputs.sh log MB FILE    a call log of about MB megabytes
#   make_inputs.sh tariff N FILE  a tariff of N prefixes, a whole international deck: a zone per
#                                 destination with 1 to 9 prefixes, one rate each, and a default
#                                 zone with day, evening and weekend bands and holidays
#   make_inputs.sh journal N FILE a journal "calls.csv" of N calls over the last two years to now,
#                                 the newest last: four in five answered, a number of its own each,
#                                 two in three of them to the tariff decks' destinations (+1NNNN...)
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
tariff)
    # Destinations of 1 to 9 prefixes, 5 on average: +ZZZZZ, then +ZZZZZ0,
    # +ZZZZZ1, ... below it, nested as a deck's prefixes are.
    awk -v n="$2" 'BEGIN {
        print "[tariff]"
        print "name = Every destination"
        print "unit = currency"
        print "digits = 4"
        print "[holidays]"
        print "01-01"
        print "easter-2"
        print "easter+1"
        print "12-25"
        print "[zones]"
        print "default ="
        for (z = 0; made < n; z++) {
            count = 1 + (z * 7) % 9
            line = sprintf("dest%05d =", z)
            for (j = 0; j < count && made < n; j++) {
                line = line (j == 0 ? sprintf(" +%d", 10000 + z) : sprintf(" +%d%d", 10000 + z, j - 1))
                made++
            }
            print line
        }
        zones = z
        print "[rates]"
        print "default Mon-Fri 08:00-18:00 0.08"
        print "default Mon-Fri 18:00-08:00 0.04"
        print "default Sat,Sun,Hol * 0.03"
        for (z = 0; z < zones; z++)
            printf "dest%05d * * %d.%04d blocks=%s\n", z, z % 3, (z * 7919) % 10000, (z % 2 ? "60/60" : "30/6")
    }' >"$3"
    ;;
journal)
    # From two years ago to now, evenly; the offset of Central Europe,
    # summer time from April to October.
    now=$(date +%s)
    awk -v n="$2" -v now="$now" 'BEGIN {
        ORS = "\r\n"
        print "Start,Seconds,Name,Number,Dialled,Line,Carrier,Zone,Tariff,Cost,Outcome"
        split("COM3|Phone app|SIP (baresip)|Acme Voice 4G (7518)", lines, "|")
        split("busy|no answer|rejected|cancelled", missed, "|")
        span = 2 * 365 * 86400
        for (i = 0; i < n; i++) {
            t = now - span + int(i * (span / n))
            month = strftime("%m", t, 1) + 0
            offset = (month >= 4 && month <= 10) ? 7200 : 3600
            start = strftime("%Y-%m-%dT%H:%M:%S", t + offset, 1) sprintf("+0%d:00", offset / 3600)
            if (i % 3 == 2)
                number = sprintf("030 %07d", (i * 7919) % 10000000)
            else
                number = sprintf("+%d%d %06d", 10000 + (i * 13) % 20000, i % 9, i % 1000000)
            answered = i % 5 != 4
            seconds = answered ? 1 + (i * 37) % 1800 : 0
            cost = answered ? sprintf("%d.%03d", (i * 7) % 5, (i * 37) % 1000) : "0.000"
            outcome = answered ? "answered" : missed[i % 4 + 1]
            printf "%s,%d,Caller %06d,%s,%s,%s,,,rates.dat,%s,%s\r\n", start, seconds, i, number, number, lines[i % 4 + 1], cost, outcome
        }
    }' >"$3"
    ;;
*)
    echo "usage: $0 csv N FILE | log MB FILE | tariff N FILE | journal N FILE" >&2
    exit 2
    ;;
esac
