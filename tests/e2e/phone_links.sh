# A phone link opened while Tellaro runs: a second start with the link hands
# it to the running copy and ends; the running copy shows the matching entry,
# which Dial sends to the pseudo-terminal modem on "COM3". A number the book
# does not hold becomes a new record, which Cancel drops: the table on disk
# stays as it was. A link that is no phone link is answered by the second
# start with a message, and the running copy is left alone.
. "$(dirname "$0")/lib.sh"

# The navigator's Cancel button, in the main window (the ninth of ten
# 50-pixel buttons from x=104).
CANCEL_X=529
CANCEL_Y=28
# Refresh, the tenth: it would post a record still open.
REFRESH_X=579

# The channel between the copies lives in the user's runtime folder: a
# private one for this test.
XDG_RUNTIME_DIR=$(mktemp -d /tmp/tellaro-e2e-run.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
cleanup_steps+=("rm -rf '$XDG_RUNTIME_DIR'")

# Starts a second copy with a link and waits for it to end (it must end by
# itself, without a window of its own).
open_link() {
    local link=$1 pid
    (cd / && exec env LANG=C LC_ALL=C "$PROGRAM_DIR/tellaro" "$link") >>"$PROGRAM_DIR/.stdout" 2>&1 &
    pid=$!
    cleanup_steps+=("kill $pid 2>/dev/null")
    wait_until 10 "the start with $link did not end" eval "! kill -0 $pid 2>/dev/null"
    wait "$pid" || fail "the start with $link ended with an error"
}

# Dials the current record from the main window, answers the pick-up box,
# stops the call and answers the cost box.
dial_and_finish() {
    local main=$1
    press "$main" space
    press "$(wait_window Information)" Return
    local call
    call=$(wait_window Response)
    sleep 0.5
    press "$call" Return
    press "$(wait_window "Tellaro\\+")" Return
    wait_no_window Response
}

make_program_folder --book 'Name,Number\r\nAlice,111\r\nBob,+44 20 7946 0958\r\n' \
    --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --rates2 '2\r\n2\r\n2\r\n2\r\n70\r\n' \
    --settings '9090\r\nCheapCall\r\nF\r\nCOM3\r\n'
start_modem COM3

start_tellaro
main=$(wait_window Tellaro)
sleep 0.5

# The entry's number as the book holds it goes to the modem: the link chose
# the entry, not a number of its own.
open_link "tel:+44-20-7946-0958"
main=$(wait_window Tellaro)
[ -z "$(xdotool search --all --onlyvisible --name '^Tellaro$' | sed 1d)" ] || fail "a second main window is shown"
dial_and_finish "$main"
wait_file "$PROGRAM_DIR/.modem" "ATDT+44 20 7946 0958\\r\\nATH\\r\\n"

# A number the book does not hold: a new record that Dial dials and Cancel
# drops.
cp "$PROGRAM_DIR/VQ.DB" "$PROGRAM_DIR/.VQ.DB.before"
cp "$PROGRAM_DIR/VQ.PX" "$PROGRAM_DIR/.VQ.PX.before"
open_link "callto:+1 212 555 0100"
main=$(wait_window Tellaro)
dial_and_finish "$main"
wait_file "$PROGRAM_DIR/.modem" "ATDT+44 20 7946 0958\\r\\nATH\\r\\nATDT+12125550100\\r\\nATH\\r\\n"
main=$(wait_window Tellaro)
click_at "$main" $CANCEL_X $CANCEL_Y
sleep 0.3
click_at "$main" $REFRESH_X $CANCEL_Y
sleep 0.5
cmp -s "$PROGRAM_DIR/VQ.DB" "$PROGRAM_DIR/.VQ.DB.before" || fail "the cancelled record changed VQ.DB"

# No phone link: the second start says so and ends; the running copy does
# nothing.
(cd / && exec env LANG=C LC_ALL=C "$PROGRAM_DIR/tellaro" "https://example.com/") >>"$PROGRAM_DIR/.stdout" 2>&1 &
refused=$!
cleanup_steps+=("kill $refused 2>/dev/null")
box=$(wait_window "Tellaro\\+" "$refused")
press "$box" Return
wait_until 10 "the start with a web link did not end" eval "! kill -0 $refused 2>/dev/null"
wait "$refused" || fail "the start with a web link ended with an error"

"$E2E_CLOSE" "$(wait_window Tellaro)"
wait_exit
cmp -s "$PROGRAM_DIR/VQ.DB" "$PROGRAM_DIR/.VQ.DB.before" || fail "the cancelled record changed VQ.DB"
cmp -s "$PROGRAM_DIR/VQ.PX" "$PROGRAM_DIR/.VQ.PX.before" || fail "the cancelled record changed VQ.PX"
echo "phone_links: passed"
