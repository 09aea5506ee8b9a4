# Calls handed to the desktop's phone app, with the real program and the real
# desktop tools (xdg-open, xdg-mime): a throwaway phone app, a script that
# writes each tel: URI it is handed into a file, is registered as the tel:
# handler in temporary XDG folders, so nothing of the machine's own desktop is
# read or changed. A pseudo-terminal linked as "COM3" shows that no serial
# port is touched. Then the same without any tel: handler.
. "$(dirname "$0")/lib.sh"

command -v xdg-open >/dev/null || fail "xdg-open is missing (Debian package xdg-utils)"

# Window-relative places of the call window's buttons.
START_BTN_X=124
START_BTN_Y=32
RETURN_BTN_X=124
RETURN_BTN_Y=116

# A minimum charge of 50 makes the cost 0.500 whatever the call lasts.
make_program_folder --book 'Name,Number\r\nAlice Example,0190 5678\r\n' \
    --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n50\r\n' \
    --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
start_modem

# A desktop of its own: the user's and the system's folders all in the
# program folder, no desktop environment named, no browser to fall back to.
DESKTOP=$PROGRAM_DIR/.desktop
export HOME=$DESKTOP/home
export XDG_CONFIG_HOME=$DESKTOP/config XDG_CONFIG_DIRS=$DESKTOP/etc
export XDG_DATA_HOME=$DESKTOP/data XDG_DATA_DIRS=$DESKTOP/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$XDG_DATA_HOME/applications" "$XDG_DATA_DIRS"
HANDED=$DESKTOP/handed
cat >"$DESKTOP/phone-app" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$*" >>'$HANDED'
SCRIPT
chmod +x "$DESKTOP/phone-app"
register_phone_app() {
    printf '[Desktop Entry]\nType=Application\nName=Test phone\nExec=%s %%u\nMimeType=x-scheme-handler/tel;\nNoDisplay=true\n' \
        "$DESKTOP/phone-app" >"$XDG_DATA_HOME/applications/tellaro-test-phone.desktop"
    printf '[Default Applications]\nx-scheme-handler/tel=tellaro-test-phone.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
    [ "$(xdg-mime query default x-scheme-handler/tel)" = tellaro-test-phone.desktop ] ||
        fail "the desktop does not name the test phone app as the tel: handler"
}
: >"$HANDED"

# The call window's buttons: Stop Timer & Return, then the cost box's OK.
finish_call() {
    local call=$1 cost
    click_at "$call" $RETURN_BTN_X $RETURN_BTN_Y
    cost=$(wait_window "Tellaro\\+")
    sleep 0.3
    press "$cost" Return
    wait_no_window Response
}

register_phone_app

# First run: choose "Phone app" from the port box's list and dial.
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
# The port box is three places before Dial in the tab order; Down moves
# through its list, and "Phone app" is two items below COM3 (the lines
# follow it).
press "$main" shift+Tab shift+Tab shift+Tab Down Down
sleep 0.3
press "$main" Tab Tab Tab space
call=$(wait_window Response)
wait_file "$HANDED" "tel:0190%%205678\\n"
sleep 1
[ ! -s "$PROGRAM_DIR/.modem" ] || fail "the serial port was written to: $(od -c "$PROGRAM_DIR/.modem")"
[ ! -f "$PROGRAM_DIR/Log.txt" ] || fail "a call was logged before it was finished"
# The count waits for the answer: Start Timer, then Stop Timer & Return.
click_at "$call" $START_BTN_X $START_BTN_Y
sleep 1.5
finish_call "$call"
expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y "Number,Name,Cost,Date\\r\\n0190 5678,Alice Example,0.500,@DATE@\\r\\n"
main=$(wait_window Tellaro)
"$E2E_CLOSE" "$main"
wait_exit
expect_file "$PROGRAM_DIR/settings.dat" "9090\\r\\nCheapCall\\r\\nF\\r\\nPhone app\\r\\n"

# Second run: the port box starts on "Phone app", so Dial hands over again.
# Stop Timer & Return without Start Timer: no call was counted, so none is
# logged; a box says so where the cost would be.
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
press "$main" space
call=$(wait_window Response)
wait_file "$HANDED" "tel:0190%%205678\\ntel:0190%%205678\\n"
sleep 0.5
finish_call "$call"
expect_dated_file "$PROGRAM_DIR/Log.txt" %-m/%-d/%y \
    "Number,Name,Cost,Date\\r\\n0190 5678,Alice Example,0.500,@DATE@\\r\\n"

# Third run: no program takes tel: links any more. The main window says so
# and stays; nothing is handed over, nothing logged.
main=$(wait_window Tellaro)
"$E2E_CLOSE" "$main"
wait_exit
rm -f "$XDG_CONFIG_HOME/mimeapps.list" "$XDG_DATA_HOME/applications/tellaro-test-phone.desktop"
[ -z "$(xdg-mime query default x-scheme-handler/tel)" ] || fail "a tel: handler is still registered"
cp "$PROGRAM_DIR/Log.txt" "$DESKTOP/log-before"
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
press "$main" space
box=$(wait_window "Tellaro\\+")
sleep 1
xdotool search --onlyvisible --name '^Response$' >/dev/null 2>&1 && fail "the call window opened without a hand-over"
press "$box" Return
wait_no_window "Tellaro\\+"
main=$(wait_window Tellaro)
cmp -s "$PROGRAM_DIR/Log.txt" "$DESKTOP/log-before" || fail "Log.txt changed without a call"
expect_file "$HANDED" "tel:0190%%205678\\ntel:0190%%205678\\n"
[ ! -s "$PROGRAM_DIR/.modem" ] || fail "the serial port was written to"
"$E2E_CLOSE" "$main"
wait_exit
echo "phone_app: passed"
