# A page that fires phone links while Tellaro shows a box: 200 links handed
# to the running copy over its channel (as a second start hands one, the link
# and a line feed, answered "taken") open no box inside the box; once it is
# answered, the latest link is shown, and Dial dials its entry.
. "$(dirname "$0")/lib.sh"

XDG_RUNTIME_DIR=$(mktemp -d /tmp/tellaro-e2e-run.XXXXXX)
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
cleanup_steps+=("rm -rf '$XDG_RUNTIME_DIR'")

make_program_folder --book 'Name,Number\r\nAlice,111\r\nBob,+44 20 7946 0958\r\n' \
    --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --settings '\r\nCheapCall\r\nF\r\nCOM3\r\n'
start_modem COM3
start_tellaro
main=$(wait_window Tellaro)
sleep 0.5

# Hands links to the running copy as a second start does; fails unless each
# is taken.
hand_over() {
    python3 - "$PROGRAM_DIR" "$@" <<'PY' || fail "the running copy did not take the links"
import hashlib, os, socket, sys
folder = os.path.realpath(sys.argv[1])
channel = os.path.join(os.environ["XDG_RUNTIME_DIR"],
                       "tellaro-" + hashlib.sha256(folder.encode()).hexdigest()[:24])
for link in sys.argv[2:]:
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(5)
        s.connect(channel)
        s.sendall(link.encode() + b"\n")
        answer = b""
        while not answer.endswith(b"\n"):
            piece = s.recv(64)
            if not piece:
                break
            answer += piece
        if answer != b"taken\n":
            sys.exit("not taken: %r" % answer)
PY
}

# A link that cannot be called: the running copy answers with a box.
hand_over "tel:--"
box=$(wait_window "Tellaro\\+")
links=()
for ((i = 0; i < 100; i++)); do
    links+=("tel:111" "callto:--")
done
hand_over "${links[@]}" "tel:+44-20-7946-0958"
sleep 1
boxes=$(xdotool search --all --onlyvisible --pid "$TELLARO_PID" --name '^Tellaro\+$' | wc -l)
[ "$boxes" -eq 1 ] || fail "$boxes boxes are open after the links, not the one"

press "$box" Return
wait_no_window "Tellaro\\+"
sleep 1
[ -z "$(xdotool search --all --onlyvisible --pid "$TELLARO_PID" --name '^Tellaro\+$')" ] ||
    fail "a box opened for a link other than the latest"
press "$main" space
press "$(wait_window Information)" Return
call=$(wait_window Response)
sleep 0.5
press "$call" Return
press "$(wait_window "Tellaro\\+")" Return
wait_file "$PROGRAM_DIR/.modem" "ATDT+44 20 7946 0958\\r\\nATH\\r\\n"

"$E2E_CLOSE" "$(wait_window Tellaro)"
wait_exit
echo "link_flood: passed"
