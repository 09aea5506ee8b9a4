#!/usr/bin/env bash
# A page that fires phone links while Tellaro shows a box: 200 links handed
# to the running copy over its channel (as a second start hands one, the link
# and a line feed, answered "taken") open no box inside the box; once it is
# answered, the latest link is shown, and Dial dials its entry.
. "$(dirname "$0")/lib.sh"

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

case_links_while_a_box_is_open() {
    private_runtime_folder
    make_program_folder --book 'Name,Number\r\nAlice,111\r\nBob,+44 20 7946 0958\r\n' \
        --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' --settings '\r\nCheapCall\r\nF\r\nCOM3\r\n'
    start_modem COM3
    # The entry a link shows is read from the main window's Name field.
    start_accessibility_bus
    start_tellaro
    local main box links=() i
    main=$(wait_window Tellaro)
    wait_idle "$main"

    # A link that cannot be called: the running copy answers with a box.
    hand_over "tel:--"
    box=$(wait_window "Tellaro\\+")
    for ((i = 0; i < 100; i++)); do
        links+=("tel:111" "callto:--")
    done
    hand_over "${links[@]}" "tel:+44-20-7946-0958"
    # Every link was taken before the box handled the ping that follows.
    wait_idle "$box"
    local boxes
    boxes=$(windows_titled "Tellaro\\+" "$TELLARO_PID" | wc -l)
    [ "$boxes" -eq 1 ] || fail "$boxes boxes are open after the links, not the one"

    press "$box" Return
    wait_no_window "Tellaro\\+"
    wait_until 30 "the latest link's entry is not shown" control_holds Name Bob
    wait_idle "$main"
    no_window "Tellaro\\+" "$TELLARO_PID" || fail "a box opened for a link other than the latest"
    # Dial reaches the latest link's entry: no box stands in its way.
    modem_call "$main"
    expect_modem "ATDT+44 20 7946 0958\\r\\nATH\\r\\n"
    close_program
}

run_case "$@"
