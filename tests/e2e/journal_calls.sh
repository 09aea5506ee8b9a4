# The journal "calls.csv" the real program writes, one record per call that
# reached a line, read back by Python's csv module: calls on the
# pseudo-terminal modem ("COM3"), on a port whose device is missing, through
# the carrier in a comma-decimal region (a German desktop), and handed to a
# throwaway phone app (answered, stopped before Start Timer, and ended by
# closing the program during the call), to entries whose name holds a
# comma, quotes and a formula's start. "Log.txt" gets the priced calls only.
. "$(dirname "$0")/lib.sh"

command -v xdg-open >/dev/null || fail "xdg-open is missing (Debian package xdg-utils)"
ROWS="python3 $(dirname "$0")/journal_rows.py"

# Window-relative places of the call window's buttons.
START_BTN_X=124
START_BTN_Y=32
RETURN_BTN_X=124
RETURN_BTN_Y=116

# Minimum charges make the costs 0.500 (normal line) and 0,125 (the carrier,
# written the German way) whatever the calls last.
make_program_folder --book 'Name,Number\r\n"Smith, Ann ""the boss""",0190 5678\r\n' \
    --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n12,5\r\n'
start_modem COM3
ln -s /nonexistent/tty "$PROGRAM_DIR/COM4"

settings() { printf '9090\r\nCheapCall\r\n%s\r\n%s\r\n' "$1" "$2" >"$PROGRAM_DIR/settings.dat"; }

# A call on a COM port: Dial, the box the dial shows (the pick-up box, or
# the program's box saying the port cannot be opened), the call window's
# Stop Timer & Return, the cost box.
com_call() {
    local title=$1 main box call cost
    main=$(wait_window Tellaro)
    sleep 0.5
    press "$main" space
    box=$(wait_window "$title")
    sleep 0.3
    press "$box" Return
    call=$(wait_window Response)
    sleep 1.2
    click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    cost=$(wait_window "Tellaro\\+")
    sleep 0.3
    press "$cost" Return
    wait_no_window Response
    main=$(wait_window Tellaro)
    "$E2E_CLOSE" "$main"
    wait_exit
}

SMITH='Smith, Ann "the boss" \| 0190 5678'
# 1. The modem on COM3.
settings F COM3
start_tellaro
com_call Information
# 2. A port whose device is missing: the call window is the user's
# stopwatch, and the call did not reach the far end.
settings F COM4
start_tellaro
com_call Error
# 3. Through the carrier, on a German desktop: the journal's cost has its
# point whatever the region.
settings T COM3
start_tellaro LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
com_call Information
$ROWS "$PROGRAM_DIR/calls.csv" \
    "[0-9]+ \\| $SMITH \\| 0190 5678 \\| COM3 \\|  \\|  \\| rates\\.dat \\| 0\\.500 \\| answered" \
    "[0-9]+ \\| $SMITH \\| 0190 5678 \\| COM4 \\|  \\|  \\| rates\\.dat \\| 0\\.[0-9]{3} \\| failed" \
    "[0-9]+ \\| $SMITH \\| 90900190 5678 \\| COM3 \\| CheapCall \\|  \\| rates2\\.dat \\| 0\\.125 \\| answered" ||
    fail "the journal of the COM calls is not as it should be"
grep -c ',0,500,\|0.500,\|0,125,' "$PROGRAM_DIR/Log.txt" >/dev/null || fail "the calls were not logged"

# 4. "Phone app", handed to a throwaway phone app in a desktop of its own
# (as tests/e2e/phone_app.sh makes it), to an entry whose name starts like
# a formula.
rm -f "$PROGRAM_DIR/VQ.DB" "$PROGRAM_DIR/VQ.PX"
make_phone_book "Name,Number\\r\\n'=SUM(A1),+44 20 7946 0958\\r\\n"
DESKTOP=$PROGRAM_DIR/.desktop
export HOME=$DESKTOP/home XDG_CONFIG_HOME=$DESKTOP/config XDG_CONFIG_DIRS=$DESKTOP/etc
export XDG_DATA_HOME=$DESKTOP/data XDG_DATA_DIRS=$DESKTOP/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$DESKTOP/handed" >"$DESKTOP/phone-app"
chmod +x "$DESKTOP/phone-app"
printf '[Desktop Entry]\nType=Application\nName=Test phone\nExec=%s %%u\nMimeType=x-scheme-handler/tel;\nNoDisplay=true\n' \
    "$DESKTOP/phone-app" >"$XDG_DATA_HOME/applications/tellaro-test-phone.desktop"
printf '[Default Applications]\nx-scheme-handler/tel=tellaro-test-phone.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
settings F "Phone app"
cp "$PROGRAM_DIR/Log.txt" "$PROGRAM_DIR/.log-before-phone-app"

# Answered: Start Timer, then Stop Timer & Return.
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
press "$main" space
call=$(wait_window Response)
sleep 0.5
click_at "$call" $START_BTN_X $START_BTN_Y
sleep 1.2
click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
cost=$(wait_window "Tellaro\\+")
sleep 0.3
press "$cost" Return
wait_no_window Response
main=$(wait_window Tellaro)

# Stopped before Start Timer: nothing counted, nothing logged.
press "$main" space
call=$(wait_window Response)
sleep 0.5
click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
box=$(wait_window "Tellaro\\+")
sleep 0.3
press "$box" Return
wait_no_window Response
main=$(wait_window Tellaro)

# The program closed during the call (the hidden main window asked to close,
# as a desktop's log-out does): no log line, a journal record all the same.
press "$main" space
call=$(wait_window Response)
sleep 0.5
"$E2E_CLOSE" "$main"
wait_exit

FORMULA="'=SUM\\(A1\\) \\| '\\+44 20 7946 0958 \\| '\\+44 20 7946 0958 \\| Phone app \\|  \\|  \\| rates\\.dat"
$ROWS "$PROGRAM_DIR/calls.csv" \
    "[0-9]+ \\| $SMITH \\| 0190 5678 \\| COM3 \\|  \\|  \\| rates\\.dat \\| 0\\.500 \\| answered" \
    "[0-9]+ \\| $SMITH \\| 0190 5678 \\| COM4 \\|  \\|  \\| rates\\.dat \\| 0\\.[0-9]{3} \\| failed" \
    "[0-9]+ \\| $SMITH \\| 90900190 5678 \\| COM3 \\| CheapCall \\|  \\| rates2\\.dat \\| 0\\.125 \\| answered" \
    "[1-9][0-9]* \\| $FORMULA \\| 0\\.500 \\| answered" \
    "0 \\| $FORMULA \\| 0\\.000 \\| cancelled" \
    "0 \\| $FORMULA \\| 0\\.000 \\| cancelled" ||
    fail "the journal of the phone app's calls is not as it should be"
[ "$(($(wc -l <"$PROGRAM_DIR/Log.txt") - $(wc -l <"$PROGRAM_DIR/.log-before-phone-app")))" = 1 ] ||
    fail "the phone app's calls gave another number of log lines than one: $(cat "$PROGRAM_DIR/Log.txt")"
echo "journal_calls: passed"
