#!/usr/bin/env bash
# Windows larger than the screen's free area (Qt's device-pixel scale on a
# 1280 x 1024 screen): each is placed with its top-left corner, where the
# title bar is, on the screen. The main window at QT_SCALE_FACTOR=2 (722 x 576
# drawn as 1444 x 1152); the call window at 6 (254 x 170 as 1524 x 1020, on a
# screen of 1280 pixels' width).
. "$(dirname "$0")/lib.sh"

# True when the window's top-left corner is on the screen.
on_screen() {
    # The geometry's other names (WIDTH, HEIGHT, SCREEN, WINDOW) stay local too.
    # shellcheck disable=SC2034
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ "$X" -lt 1280 ] && [ "$Y" -lt 1024 ]
}

# Fails unless the window's top-left corner comes on the screen.
expect_on_screen() {
    local what=$1 id=$2
    try_until 10 on_screen "$id" && return 0
    fail "the $what's corner is off the screen: $(xdotool getwindowgeometry "$id" | tr '\n' ' ')"
}

make_place_folder() {
    make_program_folder --book 'Name,Number\r\nAlice,111\r\n' --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' \
        --settings '\r\nCheapCall\r\nF\r\nCOM3\r\n'
    start_modem COM3
}

case_main_window_at_scale_2() {
    make_place_folder
    start_tellaro QT_SCALE_FACTOR=2
    expect_on_screen "main window at scale 2" "$(wait_window Tellaro)"
    close_program
}

case_call_window_at_scale_6() {
    make_place_folder
    start_tellaro QT_SCALE_FACTOR=6
    local main call
    main=$(wait_window Tellaro)
    expect_on_screen "main window at scale 6" "$main"
    call=$(dial_and_pick_up "$main")
    expect_on_screen "call window at scale 6" "$call"
    finish_call --key Return "$call"
    close_program
}

run_case "$@"
