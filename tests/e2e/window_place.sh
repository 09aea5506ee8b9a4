# Windows larger than the screen's free area (Qt's device-pixel scale on a
# 1280 x 1024 screen): each is placed with its top-left corner, where the
# title bar is, on the screen. The main window at QT_SCALE_FACTOR=2 (722 x 576
# drawn as 1444 x 1152); the call window at 6 (254 x 170 as 1524 x 1020, on a
# screen of 1280 pixels' width).
. "$(dirname "$0")/lib.sh"

# Fails unless the window's top-left corner is on the screen.
expect_on_screen() {
    local what=$1 id=$2 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] || fail "the $what's corner is off the screen at $X,$Y (${WIDTH}x$HEIGHT)"
    [ "$X" -lt 1280 ] && [ "$Y" -lt 1024 ] || fail "the $what stands beyond the screen at $X,$Y"
}

make_program_folder --book 'Name,Number\r\nAlice,111\r\n' --rates '1\r\n1\r\n1\r\n1\r\n50\r\n' \
    --settings '\r\nCheapCall\r\nF\r\nCOM3\r\n'
start_modem COM3

start_tellaro QT_SCALE_FACTOR=2
main=$(wait_window Tellaro)
sleep 0.5
expect_on_screen "main window at scale 2" "$main"
"$E2E_CLOSE" "$main"
wait_exit

start_tellaro QT_SCALE_FACTOR=6
main=$(wait_window Tellaro)
sleep 0.5
expect_on_screen "main window at scale 6" "$main"
press "$main" space
press "$(wait_window Information)" Return
call=$(wait_window Response)
sleep 0.5
expect_on_screen "call window at scale 6" "$call"
press "$call" Return
press "$(wait_window "Tellaro\\+")" Return
"$E2E_CLOSE" "$(wait_window Tellaro)"
wait_exit
echo "window_place: passed"
