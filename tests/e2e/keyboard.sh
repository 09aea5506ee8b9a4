# The keyboard alone: a port typed into the port box is kept as typed (an
# exact port table refuses "com3"), and Enter presses the focused button, in
# the main window and in the call window.
. "$(dirname "$0")/lib.sh"

make_program_folder --book 'Name,Number\r\nAlice,555\r\n' --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' \
    --settings '\r\nNTL\r\nF\r\nCOM1\r\n'
start_modem

# The port box comes three places before Dial in the tab order (port box,
# mobile box, weekend box, then Dial again).
to_port="shift+Tab shift+Tab shift+Tab"
to_dial="Tab Tab Tab"

type_port() {
    local main=$1 text=$2
    # shellcheck disable=SC2086
    press "$main" $to_port ctrl+a BackSpace
    xdotool type --delay 80 "$text"
    sleep 0.3
    # shellcheck disable=SC2086
    press "$main" $to_dial
    sleep 0.3
}

start_tellaro
main=$(wait_window Tellaro)
sleep 0.5

type_port "$main" com3
press "$main" Return
box=$(wait_window "Tellaro\\+")
sleep 0.3
press "$box" Return
wait_no_window "Tellaro\\+"
[ ! -s "$PROGRAM_DIR/.modem" ] || fail "a port typed as com3 was dialled"

type_port "$main" COM3
press "$main" KP_Enter
pickup=$(wait_window Information)
wait_file "$PROGRAM_DIR/.modem" "ATDT555\\r\\n"
sleep 0.3
press "$pickup" Return
call=$(wait_window Response)
wait_file "$PROGRAM_DIR/.modem" "ATDT555\\r\\nATH\\r\\n"
# Counting: Start Timer is disabled, the focus is on Stop Timer & Return.
press "$call" Return
cost=$(wait_window "Tellaro\\+")
sleep 0.3
press "$cost" Return
wait_no_window Response
[ -f "$PROGRAM_DIR/Log.txt" ] || fail "Enter on Stop Timer & Return logged nothing"

main=$(wait_window Tellaro)
"$E2E_CLOSE" "$main"
wait_exit
expect_file "$PROGRAM_DIR/settings.dat" "\\r\\nNTL\\r\\nF\\r\\nCOM3\\r\\n"
echo "keyboard: passed"
