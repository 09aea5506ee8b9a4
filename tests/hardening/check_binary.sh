#!/usr/bin/env bash
# Checks that a built program carries the hardening of the build: full RELRO
# (BIND_NOW and a read-only relocation segment), stack canaries and the
# checked forms of the C library's string and memory calls.
#   check_binary.sh PROGRAM...
set -euo pipefail
status=0
for program in "$@"; do
    name=$(basename "$program")
    dynamic=$(readelf -d "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q 'BIND_NOW\|FLAGS.*NOW' <<<"$dynamic" || { echo "$name: not linked with -z now"; status=1; }
    readelf -l -W "$program" | grep -q 'GNU_RELRO' || { echo "$name: no RELRO segment"; status=1; }
    grep -q '__stack_chk_fail' <<<"$symbols" || { echo "$name: no stack protector"; status=1; }
    grep -q '__[a-z]*_chk' <<<"$symbols" || { echo "$name: no fortified calls (_FORTIFY_SOURCE)"; status=1; }
    [ $status -eq 0 ] && echo "$name: hardened"
done
exit $status
