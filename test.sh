#!/usr/bin/env bash
# Installs what is missing, builds Tellaro and runs every test through ctest
# (the end-to-end tests under Xvfb).
#   ./test.sh              the ordinary build
#   ./test.sh --sanitize   the same suite built with AddressSanitizer and UBSan
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh

sanitize=0
for arg in "$@"; do
    case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
    esac
done

tellaro_install_missing "${TELLARO_BUILD_PACKAGES[@]}" "${TELLARO_TEST_PACKAGES[@]}"

werror=OFF
[ -n "${CI:-}" ] && werror=ON
if [ "$sanitize" = 1 ]; then
    build=build-sanitize
    flags=(-DCMAKE_BUILD_TYPE=Debug -DTELLARO_SANITIZE=ON)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
else
    build=build
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi

cmake -S . -B "$build" "${flags[@]}" -DTELLARO_WERROR=$werror
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
