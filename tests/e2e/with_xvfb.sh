#!/usr/bin/env bash
# Runs a command on a private Xvfb server: the server picks a free display
# itself (-displayfd) and is waited for when the command ends. xvfb-run -a
# does neither: a test started right after another could pick the display
# whose server was still shutting down, and lose its socket when that server
# finished (the program then aborts: "could not connect to display").
#
#   with_xvfb.sh COMMAND [ARG...]
set -euo pipefail

work=$(mktemp -d /tmp/tellaro-xvfb.XXXXXX)
xvfb=
lock=
# shellcheck disable=SC2317 # run by the trap below
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    # The lock file goes while it is still this server's.
    if [ -n "$lock" ] && [ "$(tr -d ' \n' <"$lock" 2>/dev/null)" = "$xvfb" ]; then
        rm -f "$lock"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
xvfb=$!
# The server writes its display number once it accepts clients.
for ((i = 0; i < 300; i++)); do
    if grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; then
        break
    fi
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$work/log" >&2
        exit 1
    fi
    sleep 0.1
done
number=$(head -n 1 "$work/display")
[ -n "$number" ] || { echo "Xvfb gave no display within 30 s" >&2; exit 1; }
export DISPLAY=":$number"
unset XAUTHORITY
# A server that picks its display itself leaves no lock file: one is made
# for it, as a server started on a number makes one, so that a program that
# looks for a free display by the lock files (xvfb-run among them) passes
# this one by instead of taking its socket's name over.
if (set -C && printf '%10d\n' "$xvfb" >"/tmp/.X$number-lock") 2>/dev/null; then
    lock=/tmp/.X$number-lock
    chmod 444 "$lock"
fi

status=0
"$@" || status=$?
# A server that went away under the test explains its failure better than
# the test can ("could not connect to display").
if [ "$status" != 0 ] && ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb on $DISPLAY ended during the test; it said:" >&2
    tail -n 20 "$work/log" >&2
fi
exit "$status"
