# shellcheck shell=bash disable=SC2034 # the package lists are read by the scripts that source this file
# Installs the Debian packages named in the arguments that are not installed
# yet (with sudo when not root). Sourced by run.sh and test.sh.
tellaro_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "These Debian packages are missing and sudo is not available: ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# xdg-utils: "Phone app" hands calls on through xdg-open.
TELLARO_RUN_PACKAGES=(xdg-utils)
# ccache: a rebuild (a fresh clone, the sanitizer build after the plain one) compiles little.
TELLARO_BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libfontconfig-dev ccache)
# desktop-file-utils, appstream: the validators of the installed desktop entry and AppStream description;
# dbus, at-spi2-core, python3-pyatspi: the accessibility test reads the windows over AT-SPI.
# pxlib: the reference reader the table tests and the big-book benchmark hold Tellaro to.
# baresip: the SIP line's tests run two of them on loopback.
# modemmanager, dbus, python3: ModemManager in its test mode on a private bus, with the scripted AT modem.
# locales: localedef and the locale sources, from which the tests of regional
# forms make the German and decimal-comma locales they read with.
# tzdata: the tariff tests price in TZ=Europe/Berlin and Europe/London.
# faketime: the end-to-end tariff call runs the program on a faked wall clock (libfaketime).
TELLARO_TEST_PACKAGES=(clang-format git binutils libgtest-dev libgmock-dev libx11-dev xvfb xauth xdotool x11-utils librsvg2-bin
    xdg-utils pxlib-dev baresip modemmanager dbus python3 desktop-file-utils appstream at-spi2-core python3-pyatspi locales
    tzdata faketime)
# libdbus-1-dev: the fuzz target of ModemManager's answers marshals them with libdbus.
TELLARO_FUZZ_PACKAGES=(clang libclang-rt-14-dev libdbus-1-dev)
# The Windows cross build: mingw-w64 with the posix thread model, GoogleTest's
# sources, Wine to run the tests (on Xvfb, driven by xdotool, for the
# end-to-end ones), and nsis for the setup program.
TELLARO_WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix googletest libgtest-dev libgmock-dev wine64 nsis
    xvfb xauth xdotool x11-utils python3 zip unzip)
# Qt for Windows, built once from Debian's source (scripts/build_qt_windows.sh):
# dpkg-dev unpacks the source package, ninja builds it, the host's Qt tools (moc, rcc, uic) run
# in the cross build.
TELLARO_QT_WINDOWS_PACKAGES=(dpkg-dev xz-utils cmake ninja-build make g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools)
