#!/usr/bin/env bash
# Runs the README's commands as a new user would, and checks what each block
# of them leaves: in a folder laid out as ./run.sh lays out a fresh clone
# (its program folder made by the same install step, from the given build),
# with a home folder of its own where nothing is set up yet.
#
# The blocks run are the indented command blocks after a line
# "<!-- check_readme: NAME -->", in the README's order, each with bash -e in
# that folder; NAME says what is checked after it. The README must name no
# program folder but the one ./run.sh makes.
#
#   scripts/check_readme.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

build=${1:?usage: $0 BUILD_DIR}
case "$build" in /*) ;; *) build="$source_dir/$build" ;; esac

# The folder ./run.sh lays out, from its own install line (which names
# "$PWD" as it stands).
# shellcheck disable=SC2016
folder=$(sed -n 's/^cmake --install [^ ]* --prefix "\$PWD\/\([^"/]*\)".*/\1/p' run.sh)
[ -n "$folder" ] || fail "run.sh lays out no program folder this script can find"
other=$(grep -nE -- '--prefix +[^ ]+|~/Tellaro' README.md | grep -vE -- "--prefix ($folder\b|of your choice)" || true)
[ -z "$other" ] || fail "the README names another program folder than ./$folder:"$'\n'"$other"

work=$(mktemp -d /tmp/tellaro-readme.XXXXXX)
trap 'rm -rf "$work"' EXIT
clone="$work/clone"
mkdir -p "$clone" "$work/home"
# A new user's session: a home with nothing in it, the desktop's folders at
# their defaults under it.
export HOME="$work/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CURRENT_DESKTOP
cp README.md run.sh "$clone/"
cmake --install "$build" --prefix "$clone/$folder" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "the program folder could not be laid out"; }

# The blocks: NAME, then the commands, each block ended by a line "@end".
awk '
    /^<!-- check_readme: [a-z-]+ -->$/ { name = $3; wanted = 1; inblock = 0; next }
    wanted && /^$/ && !inblock { next }
    wanted && /^    / { if (!inblock) print "@block " name; inblock = 1; print substr($0, 5); next }
    wanted && inblock { print "@end"; wanted = 0; inblock = 0 }
    END { if (inblock) print "@end" }
' README.md >"$work/blocks"
grep -q '^@block' "$work/blocks" || fail "the README has no blocks marked for this check"

handler() {
    (cd "$clone" && xdg-mime query default "x-scheme-handler/$1")
}

# What a block must leave behind.
check() {
    local name=$1 entry="$HOME/.local/share/applications/tellaro.desktop" program
    case "$name" in
    menu)
        [ -f "$entry" ] || fail "menu: no $entry"
        program=$(sed -n 's/^Exec=\([^ ]*\) %u$/\1/p' "$entry")
        [ -x "$program" ] || fail "menu: the entry's program $program cannot be started"
        ;;
    phone-links)
        [ "$(handler tel)" = tellaro.desktop ] || fail "phone-links: tel: links go to '$(handler tel)'"
        [ "$(handler callto)" = tellaro.desktop ] || fail "phone-links: callto: links go to '$(handler callto)'"
        ;;
    reindex)
        [ -s "$clone/$folder/VQ.PX" ] || fail "reindex: no index"
        "$clone/$folder/tellaro-phonebook" list "$clone/$folder" >/dev/null 2>"$work/list.err" ||
            fail "reindex: the book cannot be listed: $(cat "$work/list.err")"
        [ ! -s "$work/list.err" ] || fail "reindex: $(cat "$work/list.err")"
        ;;
    phone-app)
        # No GNOME Calls here: its entry is the default chosen, which xdg-mime
        # passes over while it is not installed.
        grep -qx 'x-scheme-handler/tel=org.gnome.Calls.desktop;*' "$HOME/.config/mimeapps.list" ||
            fail "phone-app: the default for tel: links is not GNOME Calls: $(cat "$HOME/.config/mimeapps.list")"
        ;;
    options)
        grep -qx "Tellaro [0-9][0-9.]*" "$work/block.log" || fail "options: no version in: $(cat "$work/block.log")"
        # Every fixed item of the port box, in the box's order.
        [ "$(grep -oE '^(COM[1-4]|Phone app|SIP \(baresip\)): ' "$work/block.log" | tr -d '\n')" = \
            "COM1: COM2: COM3: COM4: Phone app: SIP (baresip): " ] ||
            fail "options: the report does not list the port box's items: $(cat "$work/block.log")"
        ;;
    *) fail "no check for the block '$name'" ;;
    esac
}

ran=()
name=
while IFS= read -r line; do
    case "$line" in
    "@block "*)
        name=${line#@block }
        : >"$work/block.sh"
        ;;
    @end)
        (cd "$clone" && bash -e "$work/block.sh") >"$work/block.log" 2>&1 ||
            { cat "$work/block.log" >&2; fail "the README's block '$name' fails as written"; }
        check "$name"
        ran+=("$name")
        ;;
    *) printf '%s\n' "$line" >>"$work/block.sh" ;;
    esac
done <"$work/blocks"
echo "README: ${#ran[@]} blocks ran as written (${ran[*]})"
