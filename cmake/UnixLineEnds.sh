#!/usr/bin/env bash
# Runs a command (a Windows test program under Wine) with the carriage
# returns taken out of its standard output: ctest lists a program's cases
# line by line, and a "\r" left at a line's end would become part of a
# case's name. The command's exit code is kept.
set -o pipefail
"$@" | tr -d '\r'
