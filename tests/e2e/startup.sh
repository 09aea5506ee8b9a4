# Start-up of the real program: it looks for its files in its own folder,
# whatever the working folder, and refuses to run without its phone book.
. "$(dirname "$0")/lib.sh"

make_program_folder

# Without a phone book: the message, and the program ends after OK.
start_tellaro
box=$(wait_window "Tellaro\\+")
press "$box" Return
wait_exit
[ ! -e "$PROGRAM_DIR/settings.dat" ] || fail "settings were written by a program that did not start"

# With a phone book and settings in the program folder (the working folder
# is another): the window opens, and closing it saves the settings it loaded.
"$TELLARO_PHONEBOOK" create "$PROGRAM_DIR" >/dev/null
printf '42\r\nMy carrier\r\nF\r\nCOM2\r\n' >"$PROGRAM_DIR/settings.dat"
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5
"$E2E_CLOSE" "$main"
wait_exit
expect_file "$PROGRAM_DIR/settings.dat" '42\r\nMy carrier\r\nF\r\nCOM2\r\n'
echo "startup: passed"
