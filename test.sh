#!/usr/bin/env bash
# Installs what is missing, builds Tellaro and runs every test through ctest
# (the end-to-end tests under Xvfb).
#   ./test.sh              the ordinary build and its tests
#   ./test.sh --sanitize   the same suite built with AddressSanitizer and UBSan (leaks count)
#   ./test.sh --fuzz       a short run of every fuzz target on its kept corpus
#   ./test.sh --all        all three, one after the other (what CI runs)
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh

plain=0
sanitize=0
fuzz=0
[ $# -eq 0 ] && plain=1
for arg in "$@"; do
    case "$arg" in
    --sanitize) sanitize=1 ;;
    --fuzz) fuzz=1 ;;
    --all) plain=1 sanitize=1 fuzz=1 ;;
    *) echo "usage: $0 [--sanitize] [--fuzz] [--all]" >&2; exit 2 ;;
    esac
done

packages=("${TELLARO_BUILD_PACKAGES[@]}" "${TELLARO_TEST_PACKAGES[@]}")
[ "$fuzz" = 1 ] && packages+=("${TELLARO_FUZZ_PACKAGES[@]}")
tellaro_install_missing "${packages[@]}"

werror=OFF
[ -n "${CI:-}" ] && werror=ON
jobs=$(nproc)

build_and_test() {
    local build=$1
    shift
    cmake -S . -B "$build" "$@" -DTELLARO_WERROR=$werror
    cmake --build "$build" -j"$jobs"
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

if [ "$plain" = 1 ]; then
    echo "== Tests"
    build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo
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
if [ "$fuzz" = 1 ]; then
    echo "== Fuzz targets on their corpora"
    fuzz/run.sh 5
fi
