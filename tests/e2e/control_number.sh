# A phone book made elsewhere whose number hides a second modem command
# behind a carriage return ("0123\rATS0=1"): the real program refuses to dial
# it and nothing reaches the modem.
. "$(dirname "$0")/lib.sh"

make_program_folder
"$TELLARO_PHONEBOOK" create "$PROGRAM_DIR" >/dev/null
printf 'Name,Number\r\nEve,0123XATS0=1\r\n' >"$PROGRAM_DIR/book.csv"
"$TELLARO_PHONEBOOK" import "$PROGRAM_DIR" "$PROGRAM_DIR/book.csv" >/dev/null
# Tellaro stores no control character itself: the table is changed behind its back.
perl -pi -e 's/0123XATS0=1/0123\rATS0=1/' "$PROGRAM_DIR/VQ.DB"
printf '1\r\n1\r\n1\r\n1\r\n50\r\n' >"$PROGRAM_DIR/rates.dat"
printf '\r\nNTL\r\nF\r\nCOM3\r\n' >"$PROGRAM_DIR/settings.dat"

"$E2E_MODEM" "$PROGRAM_DIR/COM3" "$PROGRAM_DIR/.modem" >/dev/null &
modem_pid=$!
cleanup_steps+=("kill $modem_pid 2>/dev/null")
for ((i = 0; i < 50; i++)); do [ -L "$PROGRAM_DIR/COM3" ] && break; sleep 0.1; done

start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
press "$main" Return
box=$(wait_window "Tellaro\\+")
sleep 0.5
press "$box" Return
wait_no_window "Tellaro\\+"
sleep 0.5
[ ! -s "$PROGRAM_DIR/.modem" ] || fail "the modem received: $(od -c "$PROGRAM_DIR/.modem")"
[ ! -e "$PROGRAM_DIR/Log.txt" ] || fail "a refused dial was logged"
"$E2E_CLOSE" "$main"
wait_exit
echo "control_number: passed"
