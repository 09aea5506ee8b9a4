#!/usr/bin/env bash
# The rules check (scripts/check_rules.sh) against a scratch tree: the
# checker and its settings, the files of the table below planted in it.
# First only the files it must leave alone: it passes. Then the files that
# each hold one forbidden spelling: it fails, and names each of them under
# its rule's heading. Last the real tree, which passes.
#   test_check_rules.sh [TREE]     (default: the tree this file lies in)
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tellaro-rules.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# One case a line: the heading's start that must name the file ("-": the
# file must not be named at all), the file, and its text (printf's
# backslash escapes). C++ files are formatted before the check, except where
# the case is the formatting.
cases=$(
    cat <<'CASES'
-	core/AllowedOwnLayer.cpp	#include "core/Errors.h"\n#include "Errors.h"\n#include <string>\n
-	ui/AllowedLayersBelow.cpp	#include "core/Errors.h"\n#include "db/Dataset.h"\n#include "dialer/Dialer.h"\n#include "ipc/RunningCopy.h"\n#include <QWidget>\n
-	app/AllowedApp.cpp	#include "ui/MainForm.h"\n#include "ipc/RunningCopy.h"\n#include "dialer/PhoneLink.h"\n
-	tools/AllowedTools.cpp	#include "db/PhoneBookTable.h"\n#include "core/Errors.h"\n#include "report/CallSummary.h"\n
-	ui/AllowedReport.cpp	#include "report/CallTotals.h"\n
-	report/AllowedCore.cpp	#include "core/CallLogReader.h"\n
-	tests/AllowedTest.cpp	#include "ui/MainForm.h"\n#include <filesystem>\nvoid F(const char* p) { ::unlink(p); }\n
-	core/PosixAllowed.cpp	#include <dirent.h>\nvoid F(const char* p) { ::unlink(p); ::lstat(p, nullptr); }\n
-	core/Win32Allowed.cpp	void F(const wchar_t* p) { DeleteFileW(p); }\n
-	dialer/PosixSerialPort.cpp	void F(const char* p) { ::open(p, 0); }\n
-	core/AllowedComments.cpp	// ::unlink(p) happens in the file layer.\n/* The layer lists a folder:\n * opendir(p), QFile, std::filesystem::remove(p).\n */\nint F(); // std::ofstream is not used\n
-	core/AllowedMembers.cpp	#include <algorithm>\n#include <vector>\nvoid F(File& file, File* other, std::vector<int>& v)\n{\n    file.open();\n    other->remove(1);\n    v.erase(std::remove(v.begin(), v.end(), 0), v.end());\n    IsOpen(); Link(); ReadStatus();\n}\n
Includes	core/PlantedQuoted.cpp	#include "ui/MainForm.h"\n
Includes	core/PlantedAngle.cpp	#include <ui/MainForm.h>\n
Includes	core/PlantedParent.cpp	#include "../ui/MainForm.h"\n
Includes	dialer/PlantedDetour.cpp	#include "../core/../ipc/RunningCopy.h"\n
Includes	db/PlantedSibling.cpp	#include "./../dialer/Dialer.h"\n
Includes	db/PlantedBackslash.cpp	#include "..\\ui\\MainForm.h"\n
Includes	core/PlantedSpaced.cpp	  #  include   "dialer/Dialer.h"\n
Includes	ipc/PlantedHeader.h	#pragma once\n#include "ui/MainForm.h"\n
Includes	ui/PlantedApp.cpp	#include "app/Main.h"\n
Includes	ui/PlantedTools.cpp	#include "tools/LogTool.h"\n
Includes	tools/PlantedDialer.cpp	#include "dialer/Dialer.h"\n
Includes	tools/PlantedIpc.cpp	#include "ipc/RunningCopy.h"\n
Includes	app/PlantedBook.cpp	#include "db/PhoneBookTable.h"\n
Includes	app/PlantedTools.cpp	#include <tools/LogTool.h>\n
Includes	app/PlantedReport.cpp	#include "report/CallSummary.h"\n
Includes	report/PlantedDb.cpp	#include "db/PhoneBookTable.h"\n
Includes	report/PlantedUi.cpp	#include "../ui/MainForm.h"\n
File calls	core/PlantedUnlink.cpp	void F(const char* p) { ::unlink(p); }\n
File calls	db/PlantedBareUnlink.cpp	void F(const char* p) { unlink(p); }\n
File calls	dialer/PlantedRemove.cpp	void F(const char* p) { std::filesystem::remove(p); }\n
File calls	dialer/PlantedRemoveAll.cpp	void F(const char* p) { std::filesystem::remove_all(p); }\n
File calls	dialer/PlantedListing.cpp	void F(const char* p) { std::filesystem::directory_iterator it(p); }\n
File calls	dialer/PlantedTree.cpp	void F(const char* p) { std::filesystem::recursive_directory_iterator it(p); }\n
File calls	dialer/PlantedStatus.cpp	bool F(const char* p) { return exists(std::filesystem::status(p)); }\n
File calls	dialer/PlantedLinkStatus.cpp	bool F(const char* p) { return exists(std::filesystem::symlink_status(p)); }\n
File calls	db/PlantedAlias.cpp	#include <filesystem>\nnamespace files = std::filesystem;\n
File calls	core/PlantedStreams.h	#pragma once\n#include <fstream>\n
File calls	core/PlantedFolder.cpp	#include <dirent.h>\n
File calls	ipc/PlantedPwrite.cpp	void F(int fd) { ::pwrite(fd, "x", 1, 0); }\n
File calls	ipc/PlantedBarePwrite.cpp	void F(int fd) { pwrite(fd, "x", 1, 0); }\n
File calls	ipc/PlantedFdopen.cpp	void F(int fd) { fdopen(fd, "w"); }\n
File calls	ui/PlantedCreat.cpp	void F(const char* p) { creat(p, 0600); }\n
File calls	ui/PlantedLstat.cpp	void F(const char* p, struct stat* s) { ::lstat(p, s); }\n
File calls	ui/PlantedStat.cpp	void F(const char* p, struct stat* s) { stat(p, s); }\n
File calls	ipc/PlantedRead.cpp	void F(int fd, char* b) { ::read(fd, b, 1); }\n
File calls	app/PlantedOfstream.cpp	void F(const char* p) { std::ofstream out(p); }\n
File calls	ui/PlantedStdRemove.cpp	void F(const char* p) { std::remove(p); }\n
File calls	ui/PlantedQFile.cpp	void F(const QString& name) { QFile file(name); }\n
File calls	ui/PlantedQSaveFile.cpp	void F(const QString& name) { QSaveFile file(name); }\n
File calls	ipc/PlantedQDir.cpp	void F(const QString& name) { QDir(name).removeRecursively(); }\n
File calls	ipc/PlantedQDirRemove.cpp	void F(const QString& name) { QDir().remove(name); }\n
File calls	ipc/PlantedQtHeader.cpp	#include <QFileInfo>\n
File calls	core/PlantedWin32.cpp	void F(const wchar_t* p) { DeleteFileW(p); }\n
File calls	db/PlantedWindowsLibrary.cpp	int F(const wchar_t* p) { return _wopen(p, 0); }\n
-	tools/Win32AllowedMode.cpp	#include <io.h>\nvoid F() { ::_setmode(::_fileno(stdout), 0x8000); }\n
File calls	core/PosixPlanted.h	#pragma once\ninline void F(const char* p) { ::unlink(p); }\n
File calls	dialer/PosixPlanted.cpp	void F(const char* p) { ::unlink(p); }\n
File calls	core/PlantedAfterCode.cpp	void F(const char* p) { ::unlink(p); } // removed here\n
Not formatted	core/PlantedUnformatted.cpp	int  F( ){return 1;}\n
Shell	tests/planted.sh	#!/usr/bin/env bash\ncd $1\n
Shell	scripts/planted-tool	#!/bin/sh\necho $1\n
Python	tests/planted.py	import os\n
Python	bench/planted-report	#!/usr/bin/env python3\nprint(undefined_name)\n
CASES
)

# The output's items, each as "HEADING<TAB>FILE".
named() {
    awk '/^    / { item = substr($0, 5); sub(/:.*/, "", item); print heading "\t" item; next } { heading = $0 }' "$1"
}

# The scratch tree: a repository with the checker and its settings only.
mkdir -p "$scratch/scripts"
cp "$tree/scripts/check_rules.sh" "$scratch/scripts/"
cp "$tree/.clang-format" "$tree/.shellcheckrc" "$scratch/"
git -C "$scratch" init -q

# plant WHICH: writes the cases that must not be named ("allowed") or those
# that must ("planted"), and formats their C++ files.
plant() {
    local heading file text
    while IFS=$'\t' read -r heading file text; do
        if { [ "$1" = allowed ] && [ "$heading" = - ]; } || { [ "$1" = planted ] && [ "$heading" != - ]; }; then
            mkdir -p "$scratch/$(dirname "$file")"
            printf '%b' "$text" >"$scratch/$file"
            case "$file" in
            *.cpp | *.h) [ "$heading" = "Not formatted" ] || clang-format -i "$scratch/$file" ;;
            esac
        fi
    done <<<"$cases"
    git -C "$scratch" add -A
}

plant allowed
if ! "$scratch/scripts/check_rules.sh" >"$scratch/.out" 2>&1; then
    cat "$scratch/.out" >&2
    fail "the checker fails on a tree that breaks no rule"
fi

plant planted
status=0
"$scratch/scripts/check_rules.sh" >"$scratch/.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "the checker ended with $status, not 1, on the planted files"
named "$scratch/.out" >"$scratch/.named"
while IFS=$'\t' read -r heading file _; do
    if [ "$heading" = - ]; then
        ! cut -f2 "$scratch/.named" | grep -qxF "$file" || fail "$file is named, but breaks no rule"
    else
        grep -q "^$heading.*"$'\t'"$file\$" "$scratch/.named" || fail "$file is not named under '$heading...'"
    fi
done <<<"$cases"
if [ "$failures" -gt 0 ]; then
    echo "--- the checker said:" >&2
    cat "$scratch/.out" >&2
fi

# The real tree.
if ! "$tree/scripts/check_rules.sh" >"$scratch/.tree" 2>&1; then
    cat "$scratch/.tree" >&2
    fail "the tree breaks a rule"
fi

[ "$failures" = 0 ] || exit 1
echo "The checker names every planted spelling and passes the tree."
