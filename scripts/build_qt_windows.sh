#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64, static) from Debian's own source of
# the Qt installed here, once per machine, and prints the folder it is in.
#
#   scripts/build_qt_windows.sh           build it unless the cache has it; print its folder
#   scripts/build_qt_windows.sh --path    print the folder only (it may not be there yet)
#
# The source is Debian's qt6-base of the same version as the host's Qt tools
# (qt6-base-dev-tools), which the cross build runs: the same version on both
# sides, with Debian's patches. It is fetched through an apt configuration of
# its own with deb-src lines; the system's sources are not touched. The result
# goes into a cache folder outside the clone, keyed by that version
# (TELLARO_QT_WINDOWS_CACHE, or ${XDG_CACHE_HOME:-~/.cache}/tellaro), so that a
# second clone, CI on the same machine and a later session reuse it. The build
# folder (about 2.4 GB) is removed afterwards.
#
# What it says as it goes is on standard error; standard output has the folder
# alone.
#
# Only what Tellaro uses: Core, Gui, Widgets with the windows platform plugin,
# Network, and Test with the offscreen plugin for the tests.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/deps.sh"

version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null || true)
if [ -z "$version" ]; then
    tellaro_install_missing "${TELLARO_BUILD_PACKAGES[@]}" >&2
    version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
fi
cache=${TELLARO_QT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tellaro}
prefix="$cache/qt6-mingw64-static-$version"

if [ "${1:-}" = "--path" ]; then
    echo "$prefix"
    exit 0
fi
# A folder without its stamp is a build that stopped halfway: made again.
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

tellaro_install_missing "${TELLARO_BUILD_PACKAGES[@]}" "${TELLARO_QT_WINDOWS_PACKAGES[@]}" >&2
mkdir -p "$cache"
# One build at a time per cache: a second one waits for the first and takes
# its result.
exec 9>"$cache/.qt-build.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tellaro-qt.XXXXXX")
trap 'rm -rf "$work"' EXIT
start=$(date +%s)

# The system's own sources, with source lines beside the binary ones, in a
# folder of this build's: apt reads only these, and keeps its lists there.
mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb deb-src/' "$f" >"$work/apt/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list >"$work/apt/sources/system.list"
fi
apt_private=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/apt/sources"
    -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache" -o "APT::Sandbox::User=root")
echo "== Qt $version for Windows: fetching Debian's source" >&2
apt-get "${apt_private[@]}" update -qq >&2
(cd "$work" && apt-get "${apt_private[@]}" source -qq "qt6-base=$version" >/dev/null)
src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { echo "build_qt_windows: Debian's qt6-base source did not unpack" >&2; exit 1; }

echo "== Configuring" >&2
mkdir -p "$work/build"
cd "$work/build"
rm -rf "$prefix"
"$src/configure" -prefix "$prefix" -static -static-runtime -release -xplatform win32-g++ -qt-host-path /usr \
    -nomake tests -nomake examples -no-opengl -no-dbus -no-feature-sql -no-feature-printsupport \
    -no-feature-concurrent -no-feature-xml -no-feature-vulkan -no-libjpeg -no-gif -no-feature-tabletevent \
    -qt-zlib -qt-pcre -qt-libpng -qt-harfbuzz -qt-freetype -qt-doubleconversion -- \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/MinGW64Toolchain.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >"$work/configure.log" 2>&1 \
    || { tail -n 40 "$work/configure.log" >&2; exit 1; }

echo "== Building on $(nproc) processors" >&2
cmake --build . --parallel "$(nproc)" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
cmake --install . >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
echo "$version, built in $(($(date +%s) - start)) s on $(nproc) processors" >"$prefix/.complete"
echo "== Qt for Windows in $prefix ($(du -sh "$prefix" | cut -f1), $(($(date +%s) - start)) s)" >&2
echo "$prefix"
