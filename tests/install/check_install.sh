#!/usr/bin/env bash
# What `cmake --install` lays out for the desktop, checked with the desktop's
# own tools: the desktop entry (desktop-file-validate), the AppStream
# description (appstreamcli), the icon, and that xdg-mime makes the entry the
# handler of tel: links as the README says. The program folder's name holds a
# blank, which the entry's Exec line must quote.
#
#   check_install.sh BUILD_DIR
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

build=$1
work=$(mktemp -d /tmp/tellaro-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/Tellaro folder"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install"; }

entry="$prefix/tellaro.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
grep -qx 'MimeType=x-scheme-handler/tel;x-scheme-handler/callto;' "$entry" || fail "the entry takes no phone links"
grep -qx "Exec=\"$prefix/tellaro\" %u" "$entry" || fail "the Exec line does not pass the link: $(grep ^Exec= "$entry")"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -s "$icon" ] || fail "the entry's icon $icon is missing"
[ -x "$prefix/tellaro" ] || fail "the program is missing"

metainfo="$prefix/share/metainfo/tellaro.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $metainfo"
grep -q '<launchable type="desktop-id">tellaro.desktop</launchable>' "$metainfo" || fail "the description names another entry"
[ -s "$prefix/share/icons/hicolor/scalable/apps/tellaro.svg" ] || fail "the icon is not in the icon theme's place"

# The README's way to make Tellaro the handler, in a private home.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS="$work/none"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cp "$entry" "$XDG_DATA_HOME/applications/"
for scheme in tel callto; do
    xdg-mime default tellaro.desktop "x-scheme-handler/$scheme"
    handler=$(xdg-mime query default "x-scheme-handler/$scheme")
    [ "$handler" = tellaro.desktop ] || fail "xdg-mime names '$handler' for $scheme: links"
done
echo "install: passed"
