#!/usr/bin/env bash
# Checks the rules of docs/ARCHITECTURE.md a machine can check, and names
# each place that breaks one:
#   - code formatted as .clang-format says: product code, tests, benchmarks
#     and fuzz targets;
#   - includes point down the layers (the table `may_include` below), in
#     every spelling: "layer/X.h", <layer/X.h>, and paths relative to the
#     including file ("../layer/X.h");
#   - files are opened, read, written, replaced, removed, listed and looked
#     at only in the file layer's platform files (core/Posix*.cpp,
#     core/Win32*.cpp) and, for the device itself, in dialer's serial port
#     platform files (and the console, CONOUT$, in dialer's
#     Win32ParentConsole.cpp): the spellings are the lists `file_headers`,
#     `file_calls`, `global_file_calls` and `file_words` below;
#   - shell scripts pass shellcheck (settings in .shellcheckrc) and Python
#     scripts pass pyflakes: every one the repository holds.
# Exit code 0 when all hold, 1 otherwise. Needs git, clang-format, and the
# commands shellcheck and pyflakes3. Run from anywhere; it checks the tree it
# lies in.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2

failed=0
report() {
    local title=$1
    shift
    [ $# -eq 0 ] && return 0
    echo "$title" >&2
    printf '    %s\n' "$@" >&2
    failed=1
}

# The product's folders: the layers.
product=(app core db dialer ipc report tools ui)
product_code=()
for folder in "${product[@]}"; do
    product_code+=("$folder/*.cpp" "$folder/*.h" "$folder/*.inc")
done

# --- Formatting
# One clang-format for many files (it names each place it would change).
mapfile -t unformatted < <(git ls-files -- '*.cpp' '*.h' | grep -E '^(app|core|db|dialer|ipc|report|tools|ui|tests|bench|fuzz)/' |
    xargs -r -n 40 -P 2 clang-format --dry-run --Werror 2>&1 | sed -nE 's/^([a-z]+\/[^: ]+):[0-9]+:[0-9]+: error: .*/\1/p' |
    sort -u)
report "Not formatted as .clang-format says (run: clang-format -i FILE):" "${unformatted[@]}"

# --- Includes: the layers a folder may include besides its own.
declare -A may_include=(
    [core]="core"
    [dialer]="core dialer"
    [db]="core db"
    [report]="core report"
    [ipc]="core dialer ipc"
    [tools]="core db report tools"
    [ui]="core dialer db ipc report ui"
    [app]="core dialer ipc ui app"
)

# Sets `path` to a path with its "." and ".." parts taken out
# ("dialer/../ui/X.h" is "ui/X.h"); a ".." above the tree stays in front.
normalize() {
    local IFS=/ part
    local -a parts=()
    for part in $1; do
        case "$part" in
        '' | .) ;;
        ..)
            if [ ${#parts[@]} -gt 0 ] && [ "${parts[-1]}" != .. ]; then
                unset 'parts[-1]'
            else
                parts+=(..)
            fi
            ;;
        *) parts+=("$part") ;;
        esac
    done
    path="${parts[*]}"
}

# Sets `path` to the file an include names, as the compiler finds it: a
# quoted name is looked for beside the including file first, then from the
# tree's top (the include folder of every target); a name in angle brackets
# from the top. A '\' counts as a '/', as it does for a Windows compiler.
#   include_target FILE QUOTE NAME
include_target() {
    local file=$1 quote=$2 name=${3//\\//}
    local beside=${file%/*}/$name
    if [ "$quote" = '"' ] && { [[ $name == ./* || $name == ../* ]] || [ -e "$beside" ]; }; then
        normalize "$beside"
    else
        normalize "$name"
    fi
}

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
upward=()
while IFS= read -r hit; do
    # hit: file:line:text
    file=${hit%%:*}
    text=${hit#*:*:}
    [[ $text =~ $include_pattern ]] || continue
    include_target "$file" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    layer=${path%%/*}
    [ "$layer" != "$path" ] || continue # a name without a folder: a library's header
    [ -n "${may_include[$layer]:-}" ] || continue # not a layer (a library's or a generated header)
    folder=${file%%/*}
    allowed=" ${may_include[$folder]} "
    [[ $allowed == *" $layer "* ]] || upward+=("$hit")
done < <(git grep -nE '^[[:space:]]*#[[:space:]]*include' -- "${product_code[@]}")
report "Includes that point up a layer (core: core only; dialer: core; db: core; report: core; ipc: core, dialer; tools: core, db, report; ui: no app, no tools; app: ui, ipc, dialer, core):" \
    "${upward[@]}"

# --- File calls outside the file layer's platform files.
# Headers that hold only the system's file interfaces.
file_headers=(
    filesystem experimental/filesystem fstream # C++
    dirent.h sys/file.h                        # POSIX: folders, flock
)
# Calls by name, when called unqualified or as ::name (a member of that
# name, x.open( or x->remove(, is another function).
file_calls=(
    # open or create a file
    open openat open64 creat fopen freopen fdopen _wfopen _wopen tmpfile mkstemp mkostemp mkstemps
    # rename, link, remove
    rename renameat renameat2 link linkat symlink symlinkat unlink unlinkat remove rmdir _wremove _wrename _wunlink
    _unlink
    # Windows' C library (io.h also sets a stream's mode: _setmode is no file call)
    _open _sopen _sopen_s _wsopen _wsopen_s _creat _wcreat _chsize _chsize_s _commit
    # what a file is
    stat lstat fstatat statx _wstat _wstat64
    # write at, cut, flush, lock, copy
    pwrite pwrite64 pwritev truncate ftruncate fsync fdatasync flock copy_file_range
    # folders
    opendir fdopendir readdir scandir nftw ftw
    # Windows
    CreateFileW CreateFileA CreateFile2 DeleteFileW DeleteFileA MoveFileW MoveFileA MoveFileExW MoveFileExA
    ReplaceFileW ReplaceFileA CopyFileW CopyFileA CopyFileExW FindFirstFileW FindFirstFileA FindFirstFileExW
    GetFileAttributesW GetFileAttributesA GetFileAttributesExW SetFileAttributesW RemoveDirectoryW
    CreateDirectoryW LockFileEx FlushFileBuffers SetEndOfFile
)
# Calls that are file calls only as ::name (read and write are also every
# stream's members).
global_file_calls=(read write pread)
# Words that name a file interface wherever they stand: the C++ streams and
# std::filesystem, the C library's remove and rename through std::, and Qt's
# file classes.
file_words=(
    'std::(i|o)?fstream' 'std::(w)?filebuf' 'filesystem::'
    'std::(rename|fopen|freopen|tmpfile)[[:space:]]*\(' 'std::remove[[:space:]]*\([^,()]*\)' # remove(path), not the algorithm
    '\bQ(File|SaveFile|TemporaryFile|FileInfo|Dir|DirIterator|LockFile|FileDevice|StorageInfo|FileSystemWatcher|Settings)\b'
)
joined() {
    local IFS='|'
    echo "$*"
}
file_pattern="#[[:space:]]*include[[:space:]]*<($(joined "${file_headers[@]//./\\.}"))>"
file_pattern+="|(^|[^.>:A-Za-z0-9_])($(joined "${file_calls[@]}"))[[:space:]]*\("
file_pattern+="|(^|[^A-Za-z0-9_])::[[:space:]]*($(joined "${file_calls[@]}" "${global_file_calls[@]}"))[[:space:]]*\("
file_pattern+="|$(joined "${file_words[@]}")"
platform_files='^(core/(Posix|Win32)[^/]*\.cpp|dialer/(Posix|Win32)SerialPort(Opener)?\.cpp|dialer/Win32ParentConsole\.cpp)$'
outside=()
while IFS= read -r hit; do
    file=${hit%%:*}
    text=${hit#*:*:}
    [[ $file =~ $platform_files ]] && continue
    code=${text%%//*} # without a comment at its end
    [[ $code =~ ^[[:space:]]*(\*|/\*) ]] && continue # a line of a block comment
    [[ $code =~ $file_pattern ]] || continue
    [[ $code =~ ::write[[:space:]]*\([[:space:]]*STDERR_FILENO ]] && continue # the standard error, not a file
    outside+=("$hit")
done < <(git grep -nE "$file_pattern" -- "${product_code[@]}")
report "File calls outside the file layer's platform files (core/Posix*.cpp, core/Win32*.cpp; dialer's serial port and its opener for the device, its parent console for the console):" \
    "${outside[@]}"

# --- Shell and Python scripts: every one the repository holds, by name or
# by the interpreter its first line names.
shell_scripts=()
python_scripts=()
while IFS= read -r file; do
    case "$file" in
    *.sh) shell_scripts+=("$file") ;;
    *.py) python_scripts+=("$file") ;;
    *)
        first=$(head -n 1 "$file")
        if [[ $first =~ ^\#!.*(bash|/sh)([[:space:]]|$) ]]; then
            shell_scripts+=("$file")
        elif [[ $first =~ ^\#!.*python ]]; then
            python_scripts+=("$file")
        fi
        ;;
    esac
done < <(
    git ls-files -- '*.sh' '*.py'
    # Text files without such a name that hold an interpreter's line.
    git grep -lI -E '^#!' -- ':!*.sh' ':!*.py'
)
if [ ${#shell_scripts[@]} -gt 0 ]; then
    mapfile -t shell_findings < <(shellcheck --format=gcc "${shell_scripts[@]}" 2>&1)
    report "Shell scripts with shellcheck's findings (settings in .shellcheckrc):" "${shell_findings[@]}"
fi
if [ ${#python_scripts[@]} -gt 0 ]; then
    mapfile -t python_findings < <(pyflakes3 "${python_scripts[@]}" 2>&1)
    report "Python scripts with pyflakes' findings:" "${python_findings[@]}"
fi

if [ "$failed" = 0 ]; then
    echo "The code is formatted, its includes point down the layers, its file calls are in the file layer, and its scripts pass shellcheck and pyflakes."
fi
exit "$failed"
