#!/usr/bin/env bash
# A phone link opened by the real xdg-open in its generic mode (no desktop
# named: openbox, i3, sway), through the entry the install lays out in a
# program folder whose path holds a blank, made the handler with the real
# xdg-mime as the README says: xdg-open starts Tellaro with the link, which
# hands it to the copy already running on that folder and ends; the running
# copy shows the entry, and Dial dials its number.
. "$(dirname "$0")/lib.sh"

case_link_through_xdg_open() {
    local work
    work=$(mktemp -d /tmp/tellaro-e2e-xdg.XXXXXX)
    cleanup_steps+=("rm -rf '$work'")
    # The user's desktop files and runtime folder, private to the test.
    export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS="$work/none"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID \
        MATE_DESKTOP_SESSION_ID DBUS_SESSION_BUS_ADDRESS

    # The program folder as the install lays it out, not make_program_folder's.
    PROGRAM_DIR="$work/Tellaro folder"
    cmake --install "$TELLARO_BUILD" --prefix "$PROGRAM_DIR" >"$work/install.log" 2>&1 ||
        { cat "$work/install.log" >&2; fail "the program folder could not be laid out"; }
    : >"$PROGRAM_DIR/.stdout"
    printf '\r\nCheapCall\r\nF\r\nCOM3\r\n' >"$PROGRAM_DIR/settings.dat"
    start_modem COM3

    cp "$PROGRAM_DIR/tellaro.desktop" "$XDG_DATA_HOME/applications/"
    xdg-mime default tellaro.desktop x-scheme-handler/tel
    [ "$(xdg-mime query default x-scheme-handler/tel)" = tellaro.desktop ] ||
        fail "xdg-mime did not make Tellaro the handler"

    start_tellaro
    wait_idle "$(wait_window Tellaro)"

    # The starter book's "Directory enquiries" is 118500.
    (cd / && exec xdg-open tel:118-500) >"$work/xdg-open.log" 2>&1 &
    local opener=$!
    cleanup_steps+=("kill $opener 2>/dev/null")
    wait_until 20 "xdg-open did not end" ended "$opener"
    wait "$opener" || fail "xdg-open failed: $(cat "$work/xdg-open.log")"
    [ "$(windows_titled Tellaro | wc -l)" = 1 ] || fail "a second main window is shown"

    local call
    call=$(dial_and_pick_up "$(wait_window Tellaro)")
    finish_call --key Return "$call"
    expect_modem "ATDT118500\\r\\nATH\\r\\n"
    close_program
}

run_case "$@"
