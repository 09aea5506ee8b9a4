#!/usr/bin/env bash
# What `cmake --install` lays out, checked with the desktop's own tools: the
# starter files (kept when the user has them), the desktop entry
# (desktop-file-validate), the AppStream description (appstreamcli), the
# icon, and that xdg-mime makes the entry the handler of tel: links as the
# README says. The program folder's name holds a blank, which xdg-open's
# generic mode cannot pass on in an Exec line: the entry names a launcher of
# a plain name instead, a link in the user's data folder; a folder without
# such characters is named as it is.
#
#   check_install.sh BUILD_DIR
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/tellaro-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A private home for the desktop's files, the launcher among them.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS="$work/none"
prefix="$work/Tellaro folder"
install_into() {
    cmake --install "$build" --prefix "$1" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install"; }
}
install_into "$prefix"

for file in rates.dat rates2.dat settings.dat; do
    cmp -s "$prefix/$file" "$source_dir/data/$file" || fail "the starter $file is not laid out"
done
{ [ -s "$prefix/VQ.DB" ] && [ -s "$prefix/VQ.PX" ]; } || fail "no starter phone book"
printf 'mine' >"$prefix/settings.dat"
install_into "$prefix"
[ "$(cat "$prefix/settings.dat")" = mine ] || fail "a second install replaced the user's settings.dat"

entry="$prefix/tellaro.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qx 'MimeType=x-scheme-handler/tel;x-scheme-handler/callto;' "$entry" || fail "the entry takes no phone links"
exec_line=$(grep '^Exec=' "$entry")
launcher=$(sed -n 's/^Exec=\([^ "]*\) %u$/\1/p' "$entry")
[ -n "$launcher" ] || fail "the Exec line needs quoting, which xdg-open's generic mode does not read: $exec_line"
case "$launcher" in "$XDG_DATA_HOME"/tellaro/launchers/*) ;; *) fail "the launcher is not in the user's data folder: $exec_line" ;; esac
[ "$(readlink "$launcher")" = "$prefix/tellaro" ] || fail "the launcher $launcher does not lead to the program"
plain="$work/plain"
install_into "$plain"
grep -qx "Exec=$plain/tellaro %u" "$plain/tellaro.desktop" || fail "a plain folder's Exec line: $(grep ^Exec= "$plain/tellaro.desktop")"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -s "$icon" ] || fail "the entry's icon $icon is missing"
[ -x "$prefix/tellaro" ] || fail "the program is missing"

metainfo="$prefix/share/metainfo/tellaro.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"
grep -q '<launchable type="desktop-id">tellaro.desktop</launchable>' "$metainfo" || fail "the description names another entry"
[ -s "$prefix/share/icons/hicolor/scalable/apps/tellaro.svg" ] || fail "the icon is not in the icon theme's place"

# The README's way to make Tellaro the handler, in the private home.
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cp "$entry" "$XDG_DATA_HOME/applications/"
for scheme in tel callto; do
    xdg-mime default tellaro.desktop "x-scheme-handler/$scheme"
    handler=$(xdg-mime query default "x-scheme-handler/$scheme")
    [ "$handler" = tellaro.desktop ] || fail "xdg-mime names '$handler' for $scheme: links"
done
echo "install: passed"
