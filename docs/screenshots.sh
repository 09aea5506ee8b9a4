#!/usr/bin/env bash
# Takes the README's screenshots of the real windows under Xvfb:
#   docs/screenshots.sh [BUILD-FOLDER]    (default: build, as ./test.sh leaves it)
# Three sets: at the normal desktop font (main-window.png ...), with the
# desktop's font 1.5 times as large (main-window-font-1.5x.png ...), and with
# Qt's device-pixel scaling QT_SCALE_FACTOR=2 (main-window-scale-2x.png ...).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target e2e_screenshots -j"$(nproc)" >/dev/null
shots="$build/tests/e2e/e2e_screenshots"
screen="-screen 0 2048x1536x24"

# Each run on its own Xvfb with a config folder of its own, so that no
# desktop setting of the caller's leaks into the pictures.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
take() { # NAME-SUFFIX EXPECTED-WINDOW-SCALE [VAR=VALUE...]
    local suffix=$1 expected=$2
    shift 2
    local report
    report=$(env -u XDG_CURRENT_DESKTOP -u KDE_SESSION_VERSION -u QT_QPA_PLATFORMTHEME -u QT_SCALE_FACTOR \
        XDG_CONFIG_HOME="$config/${suffix:-normal}" "$@" xvfb-run -a -s "$screen" "$shots" docs ${suffix:+"$suffix"})
    echo "$report"
    grep -q "window scale $expected;" <<<"$report" || {
        echo "screenshots$suffix: the windows were not laid out at $expected times" >&2
        exit 1
    }
}

take "" 1
# The desktop's font at 13.5 points, 1.5 times the normal 9, set the way a
# desktop sets it: KDE's font settings write it to kdeglobals, and Qt's KDE
# theme hands it to the program as its font.
mkdir -p "$config/-font-1.5x"
printf '[General]\nfont=Sans Serif,13.5,-1,5,50,0,0,0,0,0\n' >"$config/-font-1.5x/kdeglobals"
take -font-1.5x 1.5 XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
# Device pixels are Qt's own: the layout stays as designed, drawn twice as large.
take -scale-2x 1 QT_SCALE_FACTOR=2
