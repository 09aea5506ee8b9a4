#!/usr/bin/env bash
# The Windows build under Wine on Xvfb, as a Windows user has it: the main
# window with a phone book made by the Windows phone-book tool, a call on
# COM3 through the program's Win32 serial code, where COM3 is the
# pseudo-terminal modem linked into the Wine prefix (dosdevices/com3), and a
# tel: link handed to the running copy over its named pipe.
#
# WINE_SCREENSHOTS=FOLDER keeps a picture of each window there.
. "$(dirname "$0")/lib.sh"

# lib.sh waits for a window to have handled its events with the Linux build's
# own X client (e2e_window), which the Windows build has not: a Windows
# program's window is given a moment instead.
wait_idle() {
    sleep 0.3
}

wine=${TELLARO_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=-all LANG=C LC_ALL=C
# A prefix of the test's own, made on this test's display: the Windows
# tests share another, whose Wine desktop started without one (a Wine
# program's windows belong to the desktop process of its prefix).
WINEPREFIX=$(mktemp -d /tmp/tellaro-wine-e2e-prefix.XXXXXX)
export WINEPREFIX
cleanup_steps+=("'${wine%/*}/wineserver' -k >/dev/null 2>&1; rm -rf '$WINEPREFIX'")
WINEDEBUG=-all "$wine" wineboot --init >/dev/null 2>&1 || true
# A copy the shell or a second start made is not this script's child: every
# Tellaro of the prefix ends with the test (the Wine tests run one at a time).
cleanup_steps+=("'$wine' taskkill /f /im tellaro.exe >/dev/null 2>&1")
here=$(cd "$(dirname "$0")" && pwd)

# Window-relative places of the Dial button and the navigator's Cancel.
DIAL_X=356
DIAL_Y=508
CANCEL_X=529
CANCEL_Y=28

# Prints the id of the visible window with exactly this title, waiting for
# it (a Windows program's windows carry Wine's process, not the launcher's).
wine_window() {
    local title=$1 id i
    for ((i = 0; i < 600; i++)); do
        id=$(xdotool search --all --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$TELLARO_PID" 2>/dev/null || fail "no window titled '$title': the program has ended"
        sleep 0.1
    done
    fail "no window titled '$title' within 60s"
}

# A picture of one window (the root's picture leaves Wine's dialogs black).
shoot() {
    local id=$1 name=$2
    [ -n "${WINE_SCREENSHOTS:-}" ] || return 0
    mkdir -p "$WINE_SCREENSHOTS"
    xwd -id "$id" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$WINE_SCREENSHOTS/$name.png"
}

# The window's pixels, to tell whether it changes.
pixels() {
    xwd -id "$1" -silent | md5sum
}

PROGRAM_DIR=$(mktemp -d /tmp/tellaro-wine-e2e.XXXXXX)
cleanup_steps+=("rm -rf '$PROGRAM_DIR'")
cp "$TELLARO_EXE" "$PROGRAM_DIR/tellaro.exe"
printf 'Name,Number\r\nAlice Example,01234567\r\nBob Example,0207 946 0123\r\n' >"$PROGRAM_DIR/.book.csv"
"$wine" "$TELLARO_PHONEBOOK" create "$PROGRAM_DIR" >/dev/null || fail "the phone-book tool made no book under Wine"
"$wine" "$TELLARO_PHONEBOOK" import "$PROGRAM_DIR" "$PROGRAM_DIR/.book.csv" >/dev/null ||
    fail "the phone-book tool imported nothing under Wine"
# A minimum charge of 50 makes the cost 0.500 whatever the call lasts.
printf '1\r\n1\r\n1\r\n1\r\n50\r\n' >"$PROGRAM_DIR/rates.dat"
printf '9090\r\nCheapCall\r\nF\r\nCOM3\r\n' >"$PROGRAM_DIR/settings.dat"

# COM3 of the prefix is the modem's pseudo-terminal.
com3="$WINEPREFIX/dosdevices/com3"
python3 "$here/pty_modem.py" "$com3" "$PROGRAM_DIR/.modem" >/dev/null &
MODEM_PID=$!
cleanup_steps+=("kill $MODEM_PID 2>/dev/null")
wait_until 10 "the modem made no COM3" test -L "$com3"

START_DIR=$PROGRAM_DIR
(cd "$PROGRAM_DIR" && exec "$wine" "$PROGRAM_DIR/tellaro.exe") >>"$PROGRAM_DIR/.stdout" 2>&1 &
TELLARO_PID=$!
cleanup_steps+=("kill $TELLARO_PID 2>/dev/null")
main=$(wine_window Tellaro)
sleep 1
shoot "$main" windows-main-window

# Dial: the modem gets the dial command, the pick-up box shows.
press "$main" space
pickup=$(wine_window Information)
wait_file "$PROGRAM_DIR/.modem" 'ATDT01234567\r\n'
sleep 0.5
shoot "$pickup" windows-pick-up-box
press "$pickup" Return

# The call window counts; the modem gets the hang-up.
call=$(wine_window Response)
wait_file "$PROGRAM_DIR/.modem" 'ATDT01234567\r\nATH\r\n'
first=$(pixels "$call")
counting() { [ "$(pixels "$call")" != "$first" ]; }
wait_until 10 "the call window does not count" counting
shoot "$call" windows-call-window
press "$call" space

# The cost box, and the call's line in the log (the date as Wine's en-US
# locale writes it: M/d/yyyy).
cost=$(wine_window 'Tellaro\+')
shoot "$cost" windows-cost-box
expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%Y \
    'Number,Name,Cost,Date\r\n01234567,Alice Example,0.500,@DATE@\r\n'
press "$cost" Return
wait_no_window Response

# A tel: link started as a second copy goes to the running one over the
# named pipe: the second ends at once, no second window opens, and the
# number is the one Dial dials.
timeout 60 "$wine" "$PROGRAM_DIR/tellaro.exe" 'tel:+1-212-555-0100' >>"$PROGRAM_DIR/.stdout" 2>&1 ||
    fail "the copy started with the link did not end by itself"
sleep 1
[ "$(xdotool search --all --onlyvisible --name '^Tellaro$' | wc -l)" = 1 ] || fail "a second main window opened"
main=$(wine_window Tellaro)
shoot "$main" windows-main-window-link
click_at "$main" $DIAL_X $DIAL_Y
pickup=$(wine_window Information)
wait_file "$PROGRAM_DIR/.modem" 'ATDT01234567\r\nATH\r\nATDT+12125550100\r\n'
press "$pickup" Return
call=$(wine_window Response)
press "$call" space
cost=$(wine_window 'Tellaro\+')
press "$cost" Return
wait_no_window Response

# Closing the main window (Alt+F4, which Wine's windows take) saves the
# settings and ends the program; the link's record is cancelled first.
main=$(wine_window Tellaro)
click_at "$main" $CANCEL_X $CANCEL_Y
sleep 0.5
press "$main" alt+F4
wait_until 60 "the program did not end" eval "! kill -0 $TELLARO_PID 2>/dev/null"
expect_file "$PROGRAM_DIR/settings.dat" '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
echo "wine_call: passed"
