#!/usr/bin/env bash
# The setup program and the zip under Wine, as a Windows user runs them: a
# silent install for this user, its files, Start-menu entry and registry
# keys, the installed program started, a tel: link opened by the shell
# (`start tel:...`) reaching it, and the uninstaller taking the programs and
# leaving the user's phone book, settings, rates and log.
. "$(dirname "$0")/lib.sh"

# lib.sh waits for a window to have handled its events with the Linux build's
# own X client (e2e_window), which the Windows build has not: a Windows
# program's window is given a moment instead.
wait_idle() {
    sleep 0.3
}

# Set by ctest (tests/e2e/WineTests.cmake).
: "${TELLARO_SETUP:?}" "${TELLARO_ZIP:?}"

wine=${TELLARO_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=-all LANG=C LC_ALL=C
# A prefix of the test's own, made on this test's display: the Windows
# tests share another, whose Wine desktop started without one (a Wine
# program's windows belong to the desktop process of its prefix).
WINEPREFIX=$(mktemp -d /tmp/tellaro-wine-e2e-prefix.XXXXXX)
export WINEPREFIX
cleanup_steps+=("'${wine%/*}/wineserver' -k >/dev/null 2>&1; rm -rf '$WINEPREFIX'")
WINEDEBUG=-all "$wine" wineboot --init >/dev/null 2>&1 || true
# A copy the shell or a second start made is not this script's child: every
# Tellaro of the prefix ends with the test (the Wine tests run one at a time).
cleanup_steps+=("'$wine' taskkill /f /im tellaro.exe >/dev/null 2>&1")

# A registry value as `reg query` shows it, or nothing.
reg_value() {
    local key=$1 name=$2
    if [ "$name" = "" ]; then
        "$wine" reg query "$key" /ve 2>/dev/null | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
    else
        "$wine" reg query "$key" /v "$name" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$name *REG_SZ *//p"
    fi
}
has_key() {
    "$wine" reg query "$1" >/dev/null 2>&1
}

# The zip is a ready program folder.
PROGRAM_DIR=$(mktemp -d /tmp/tellaro-wine-setup.XXXXXX)
cleanup_steps+=("rm -rf '$PROGRAM_DIR'")
unzip -q "$TELLARO_ZIP" -d "$PROGRAM_DIR/zip"
zipped=$(find "$PROGRAM_DIR/zip" -mindepth 1 -maxdepth 1 -type d -name 'Tellaro-*' | head -n 1)
[ -n "$zipped" ] || fail "the zip holds no Tellaro folder"
for f in tellaro.exe tellaro-phonebook.exe VQ.DB VQ.PX rates.dat rates2.dat settings.dat; do
    [ -f "$zipped/$f" ] || fail "the zip holds no $f"
done
"$wine" "$zipped/tellaro-phonebook.exe" list "$zipped" \
    >"$PROGRAM_DIR/.list" || fail "the zip's phone book cannot be listed"
grep -q . "$PROGRAM_DIR/.list" || fail "the zip's starter book is empty"

# The silent install, for this user.
profile=$("$wine" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
[ -n "$profile" ] || fail "Wine gave no LOCALAPPDATA"
installed=$("$wine" winepath -u "$profile\\Programs\\Tellaro" 2>/dev/null | tr -d '\r')
rm -rf "$installed"
"$wine" "$TELLARO_SETUP" /S || fail "the setup ended with an error"
wait_until 60 "the setup put no program in $installed" test -f "$installed/Uninstall.exe"
for f in tellaro.exe tellaro-phonebook.exe VQ.DB VQ.PX rates.dat rates2.dat; do
    [ -f "$installed/$f" ] || fail "the setup put no $f in $installed"
done
windows_dir="$profile\\Programs\\Tellaro"
command="\"$windows_dir\\tellaro.exe\" \"%1\""
for scheme in tel callto; do
    [ "$(reg_value "HKCU\\Software\\Classes\\$scheme\\shell\\open\\command" "")" = "$command" ] ||
        fail "$scheme: links do not open the installed Tellaro: $(reg_value "HKCU\\Software\\Classes\\$scheme\\shell\\open\\command" "")"
    if ! "$wine" reg query "HKCU\\Software\\Classes\\$scheme" /v "URL Protocol" >/dev/null 2>&1; then
        fail "$scheme: has no URL Protocol value"
    fi
done
[ "$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tellaro' DisplayName)" = Tellaro ] ||
    fail "the setup is not listed among the installed programs"
start_menu=$("$wine" winepath -u "$("$wine" cmd /c echo %APPDATA% | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs" |
    tr -d '\r')
[ -f "$start_menu/Tellaro.lnk" ] || fail "no Start-menu entry in $start_menu"

# The installed program starts, and the shell hands it a tel: link.
START_DIR=$installed
(cd "$installed" && exec "$wine" "$installed/tellaro.exe") >>"$PROGRAM_DIR/.stdout" 2>&1 &
TELLARO_PID=$!
cleanup_steps+=("kill $TELLARO_PID 2>/dev/null")
wait_until 60 "the installed program shows no window" eval "xdotool search --onlyvisible --name '^Tellaro\$' >/dev/null"
main=$(xdotool search --onlyvisible --name '^Tellaro$' | head -n 1)
# The running copy listens for links once its window is up, and answers a
# link within the second a copy started with one waits: on a loaded machine
# Wine's first seconds of a program are slow, so it is given a few to settle.
sleep 6
before=$(xwd -id "$main" -silent | md5sum)
# Windows' HKEY_CLASSES_ROOT merges the user's classes over the machine's;
# Wine 8's holds the machine's alone. The user's registration, checked
# above, is copied there for Wine's shell, as Windows would see it.
"$wine" reg copy 'HKCU\Software\Classes\tel' 'HKLM\Software\Classes\tel' /s /f >/dev/null ||
    fail "the registration could not be copied for Wine's shell"
cleanup_steps+=("'$wine' reg delete 'HKLM\\Software\\Classes\\tel' /f >/dev/null 2>&1")
timeout 60 "$wine" start /wait 'tel:+44-20-7946-0958' || fail "start tel: ended with an error"
[ "$(xdotool search --all --onlyvisible --name '^Tellaro$' | wc -l)" = 1 ] || fail "the link opened a second window"
# The running copy shows the link: its window changes (a new record).
shown() { [ "$(xwd -id "$main" -silent | md5sum)" != "$before" ]; }
wait_until 10 "the running copy did not show the link" shown
# Closed without keeping the link's record: the navigator's Cancel, then Alt+F4.
click_at "$main" 529 28
sleep 0.5
press "$main" alt+F4
wait_until 60 "the installed program did not end" eval "! kill -0 $TELLARO_PID 2>/dev/null"

# The user's files, then the uninstaller: the programs go, the files stay.
printf 'Number,Name,Cost,Date\r\n555,Alice,0.500,1/4/2027\r\n' >"$installed/Log.txt"
[ -f "$installed/settings.dat" ] || fail "the program wrote no settings.dat when it closed"
cp "$installed/VQ.DB" "$PROGRAM_DIR/VQ.DB.before"
"$wine" "$installed/Uninstall.exe" /S || fail "the uninstaller ended with an error"
wait_until 60 "the uninstaller left the program" eval "[ ! -f '$installed/tellaro.exe' ]"
wait_until 10 "the uninstaller left itself" eval "[ ! -f '$installed/Uninstall.exe' ]"
[ ! -f "$installed/tellaro-phonebook.exe" ] || fail "the uninstaller left the phone-book tool"
for f in VQ.DB VQ.PX settings.dat rates.dat Log.txt; do
    [ -f "$installed/$f" ] || fail "the uninstaller removed the user's $f"
done
cmp -s "$installed/VQ.DB" "$PROGRAM_DIR/VQ.DB.before" || fail "the uninstaller changed the phone book"
! has_key 'HKCU\Software\Classes\tel' || fail "tel: links still lead to the removed program"
[ ! -f "$start_menu/Tellaro.lnk" ] || fail "the Start-menu entry is still there"

# Installed again over the user's files: the programs come back, the book stays.
printf 'changed' >>"$installed/rates.dat"
"$wine" "$TELLARO_SETUP" /S || fail "the second setup ended with an error"
wait_until 60 "the second setup put no program" test -f "$installed/tellaro.exe"
cmp -s "$installed/VQ.DB" "$PROGRAM_DIR/VQ.DB.before" || fail "installing again replaced the phone book"
grep -q changed "$installed/rates.dat" || fail "installing again replaced the user's rates"
"$wine" "$installed/Uninstall.exe" /S
wait_until 60 "the uninstaller left the program" eval "[ ! -f '$installed/tellaro.exe' ]"
rm -rf "$installed"
echo "wine_setup: passed"
