#!/usr/bin/env bash
# The history window as a screen reader meets it: the program on a private
# session bus with its own accessibility bus, the window opened with Ctrl+H,
# then read and driven through AT-SPI: its controls' names, the calls' rows,
# the search, a filter (the month box moved with the keyboard), the totals,
# and the month view's chart, whose bars say their month and amount.
. "$(dirname "$0")/lib.sh"

# The table's rows as a screen reader reads them: name | line | outcome.
rows_of() {
    atspi rows Calls | cut -d'|' -f2,4,8 | sed 's/^ *//; s/ *$//; s/  */ /g'
}

rows_are() {
    [ "$(rows_of)" = "$1" ]
}

wait_rows() {
    try_until 10 rows_are "$1" || fail "the table's rows are not as they should be: $(rows_of)"
}

case_read_and_driven() {
    start_accessibility_bus
    make_program_folder --book 'Name,Number\r\nAnn Smith,0190 5678\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n70\r\n' \
        --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
    # Three calls this month and one of two months ago, as the journal has them;
    # a line of the log from before the journal.
    # The start of a call on a day (a date, or a date and a relative move) at a time.
    at() { date -d "$(date -d "$1" +%F) $2" +%Y-%m-%dT%H:%M:%S%:z; }
    local this_month month_name bars
    this_month=$(date +%Y-%m-01)
    month_name=$(LC_ALL=C date +"%B %Y")
    {
        printf 'Start,Seconds,Name,Number,Dialled,Line,Carrier,Zone,Tariff,Cost,Outcome\r\n'
        printf '%s,754,Bob Jones,+44 20 7946 0958,+44 20 7946 0958,SIP (baresip),,,rates.dat,2.500,answered\r\n' \
            "$(at "$this_month -2 months + 3 days" 10:00)"
        printf '%s,60,Ann Smith,0190 5678,0190 5678,COM3,,,rates.dat,0.100,answered\r\n' "$(at "$this_month" 08:00)"
        printf '%s,0,Ann Smith,0190 5678,0190 5678,COM3,,,rates.dat,0.000,busy\r\n' "$(at "$this_month" 08:05)"
        printf '%s,125,Carol,0800 111,0800 111,Phone app,,,rates.dat,0.300,answered\r\n' "$(at "$this_month" 09:00)"
    } >"$PROGRAM_DIR/calls.csv"
    printf 'Number,Name,Cost,Date\r\n0190 5678,Ann Smith,0.200,1/2/20\r\n' >"$PROGRAM_DIR/Log.txt"

    start_tellaro
    local main history
    main=$(wait_window Tellaro)
    press "$main" ctrl+h
    history=$(wait_window "Call history")
    atspi history || fail "the history window's controls are not all named"

    wait_rows "$(printf '%s\n' 'Carol | Phone app | answered' 'Ann Smith | COM3 | busy' 'Ann Smith | COM3 | answered' \
        'Bob Jones | SIP (baresip) | answered' 'Ann Smith | |')"
    [ "$(atspi describe Totals)" = "5 calls shown, 0:15:39, 3.100" ] ||
        fail "the totals read '$(atspi describe Totals)'"

    # The search, as typed: the calls of that name.
    atspi type "Search by name or number" "ann" || fail "the search cannot be typed into"
    wait_rows "$(printf '%s\n' 'Ann Smith | COM3 | busy' 'Ann Smith | COM3 | answered' 'Ann Smith | |')"
    [ "$(atspi describe Totals)" = "3 calls shown, 0:01:00, 0.300" ] ||
        fail "the totals of the search read '$(atspi describe Totals)'"

    # A filter: the month box, its label's key (Alt+N), one item down: this
    # month, the newest.
    press "$history" alt+n Down
    wait_rows "$(printf '%s\n' 'Ann Smith | COM3 | busy' 'Ann Smith | COM3 | answered')"
    [ "$(atspi describe Totals)" = "2 calls shown, 0:01:00, 0.100" ] ||
        fail "the totals of the month read '$(atspi describe Totals)'"

    # The month view: the chart's twelve bars, each with its month and amount.
    atspi press Months || fail "the month view's tab cannot be pressed"
    bars=$(atspi children "Cost per month")
    [ "$(grep -c '^image: ' <<<"$bars")" = 12 ] || fail "the chart's bars read: $bars"
    grep -qx "image: $month_name: 0.100" <<<"$bars" || fail "no bar of $month_name with the search's cost: $bars"

    close_window "$history"
    wait_no_window "Call history"
    close_program
}

run_case "$@"
