#!/usr/bin/env bash
# Installs what is missing, builds Tellaro in Release, lays out a ready
# program folder in ./program (a starter phone book and sample tariffs; files
# already there are kept) and starts Tellaro from it.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh

tellaro_install_missing "${TELLARO_BUILD_PACKAGES[@]}" "${TELLARO_RUN_PACKAGES[@]}"

cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTELLARO_BUILD_TESTS=OFF
cmake --build build-release -j"$(nproc)"
cmake --install build-release --prefix "$PWD/program" >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tellaro is built and laid out in $PWD/program, but there is no display to show its window on." >&2
    echo "Start it from a desktop session (or set DISPLAY), for example: $PWD/program/tellaro" >&2
    exit 1
fi
exec "$PWD/program/tellaro"
