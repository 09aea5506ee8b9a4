#!/usr/bin/env bash
# Takes the README's screenshots of the real windows under Xvfb:
#   docs/screenshots.sh [BUILD-FOLDER]    (default: build, as ./test.sh leaves it)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target e2e_screenshots -j"$(nproc)" >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/e2e/e2e_screenshots" docs
