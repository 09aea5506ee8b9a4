#!/usr/bin/env bash
# Installs what is missing, builds Tellaro and runs every test through ctest
# (the end-to-end tests under Xvfb).
#   ./test.sh              the format check, the ordinary build and its tests, and the
#                          programs built in Release (as ./run.sh builds them) with
#                          warnings as errors
#   ./test.sh --format     only the rules check: formatting, layers, file calls, scripts (scripts/check_rules.sh)
#   ./test.sh --sanitize   the same suite built with AddressSanitizer and UBSan (leaks count)
#   ./test.sh --tsan       core, dialer, db, report and the tools with their tests built with
#                          ThreadSanitizer (no windows: Qt is not built for it)
#   ./test.sh --fuzz       a short run of every fuzz target on its kept corpus
#   ./test.sh --windows    the whole program and the tools cross-built for 64-bit Windows (mingw-w64, against
#                          a static Qt built once from Debian's source: scripts/build_qt_windows.sh),
#                          its tests and the end-to-end ones run under Wine in a fresh prefix,
#                          then the zip and the setup made (cmake --build build-windows --target package)
#   ./test.sh --all        all of them, one after the other (what CI runs)
# TELLARO_JOBS=N runs N builds and tests at once (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh

format=0
plain=0
sanitize=0
tsan=0
fuzz=0
windows=0
[ $# -eq 0 ] && format=1 plain=1
for arg in "$@"; do
    case "$arg" in
    --format) format=1 ;;
    --sanitize) sanitize=1 ;;
    --tsan) tsan=1 ;;
    --fuzz) fuzz=1 ;;
    --windows) windows=1 ;;
    --all) format=1 plain=1 sanitize=1 tsan=1 fuzz=1 windows=1 ;;
    *) echo "usage: $0 [--format] [--sanitize] [--tsan] [--fuzz] [--windows] [--all]" >&2; exit 2 ;;
    esac
done

# The rules a machine can check (scripts/check_rules.sh): code formatted as
# .clang-format says, includes that point down the layers, file calls only
# in the file layer's platform files, shell and Python scripts that pass
# their linters. A place that breaks one fails the run.
check_format() {
    scripts/check_rules.sh
}

if [ "$format" = 1 ] && [ "$plain" = 0 ] && [ "$sanitize" = 0 ] && [ "$tsan" = 0 ] && [ "$fuzz" = 0 ] && [ "$windows" = 0 ]; then
    tellaro_install_missing clang-format git shellcheck pyflakes3
    check_format
    exit
fi

packages=()
if [ "$format" = 1 ] || [ "$plain" = 1 ] || [ "$sanitize" = 1 ] || [ "$tsan" = 1 ] || [ "$fuzz" = 1 ]; then
    packages+=("${TELLARO_BUILD_PACKAGES[@]}" "${TELLARO_TEST_PACKAGES[@]}")
fi
[ "$fuzz" = 1 ] && packages+=("${TELLARO_FUZZ_PACKAGES[@]}")
[ "$windows" = 1 ] && packages+=("${TELLARO_WINDOWS_PACKAGES[@]}" "${TELLARO_QT_WINDOWS_PACKAGES[@]}")
tellaro_install_missing "${packages[@]}"

# ccache keys its entries by absolute paths unless told the folder they are
# relative to: with the clone as that folder, a clone at a new path reuses
# what an earlier build at another path compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

werror=OFF
[ -n "${CI:-}" ] && werror=ON
# TELLARO_JOBS: how many builds and tests run at once (all processors unless given).
jobs=${TELLARO_JOBS:-$(nproc)}

build_and_test() {
    local build=$1
    shift
    cmake -S . -B "$build" "$@" -DTELLARO_WERROR=$werror
    cmake --build "$build" -j"$jobs"
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

if [ "$format" = 1 ]; then
    echo "== Format"
    check_format
fi
if [ "$plain" = 1 ]; then
    echo "== Tests"
    build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # ./run.sh builds in Release, where GCC's deeper inlining warns of what
    # the test build never shows (-Wrestrict): the programs alone, built so
    # with every warning an error, keep a user's first build quiet.
    echo "== Release build, warnings as errors"
    cmake -S . -B build-release-check -DCMAKE_BUILD_TYPE=Release -DTELLARO_BUILD_TESTS=OFF -DTELLARO_WERROR=ON
    cmake --build build-release-check -j"$jobs"
fi
if [ "$sanitize" = 1 ]; then
    echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    (
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
        export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
        build_and_test build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTELLARO_SANITIZE=ON
    )
fi
if [ "$tsan" = 1 ]; then
    # The log tool reads on one thread today; the build keeps the next
    # change that brings threads to the tools, or to core, honest.
    echo "== Tests under ThreadSanitizer"
    (
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:${TSAN_OPTIONS:-}"
        build_and_test build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELLARO_TSAN=ON -DTELLARO_BUILD_UI=OFF
    )
fi
if [ "$fuzz" = 1 ]; then
    echo "== Fuzz targets on their corpora"
    fuzz/run.sh 5
fi
if [ "$windows" = 1 ]; then
    echo "== Tellaro for 64-bit Windows, its tests under Wine"
    (
        # Qt for Windows: built from Debian's source the first time (a few
        # minutes on many processors), then taken from the cache.
        qt=$(scripts/build_qt_windows.sh)
        # Debian keeps Wine's launcher in its own folder, off PATH.
        wine=/usr/lib/wine
        WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tellaro-wine.XXXXXX")
        export WINEPREFIX WINEDEBUG=-all
        trap '"$wine/wineserver" -k >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
        cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
            -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/MinGW64Toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELLARO_GTEST_SOURCE=/usr/src/googletest -DTELLARO_WERROR=$werror
        cmake --build build-windows -j"$jobs"
        # The prefix is made once (about 12 s) before the tests start side by
        # side, and its Wine server kept running for all of them.
        "$wine/wine64" wineboot --init >/dev/null 2>&1 || true
        "$wine/wineserver" --persistent </dev/null >/dev/null 2>&1 || true
        # The zip and the setup (the starter book made under Wine), which the
        # setup's end-to-end test installs.
        cmake --build build-windows --target package
        ctest --test-dir build-windows --output-on-failure -j"$jobs"
    )
fi
