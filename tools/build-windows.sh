#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 bundle with mingw-w64; with --test, also builds the test
# programs for Windows and runs them under Wine in a scratch prefix.
#
# Usage: tools/build-windows.sh [--test]
# The bundle lands in build-windows/NimbrelCore_artefacts/Release/VST3/Nimbrel.vst3, the module
# itself at Nimbrel.vst3/Contents/x86_64-win/Nimbrel.vst3.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

runTests=0
case "${1:-}" in
    "") ;;
    --test) runTests=1 ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

# apt-get source needs source entries: add them for the distribution's own suites, taken from the
# binary entries already configured, leaving out the security suite, whose sources are not
# always served.
nimbrel_add_source_entries()
{
    local dir=/etc/apt/sources.list.d
    [[ -f "$dir/nimbrel-deb-src.sources" || -f "$dir/nimbrel-deb-src.list" ]] && return 0

    if [[ -f "$dir/debian.sources" ]]; then
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             /(^|\n)Types: deb(\n|$)/ && ! /-security/ { sub (/Types: deb\n/, "Types: deb-src\n"); print }' \
            "$dir/debian.sources" > "$dir/nimbrel-deb-src.tmp"
        mv "$dir/nimbrel-deb-src.tmp" "$dir/nimbrel-deb-src.sources"
    else
        grep -h '^deb ' /etc/apt/sources.list | grep -v -- '-security' | sed 's/^deb /deb-src /' \
            > "$dir/nimbrel-deb-src.tmp"
        mv "$dir/nimbrel-deb-src.tmp" "$dir/nimbrel-deb-src.list"
    fi

    apt-get update
    export NIMBREL_APT_UPDATED=1
}

NIMBREL_WINDOWS_PACKAGES=(
    cmake dpkg-dev juce-modules-source
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
)

# Wine's own fonts are only a recommendation of Debian's wine, which is not installed.
NIMBREL_WINE_PACKAGES=(
    googletest wine wine64 fonts-wine xvfb xauth
)

packages=("${NIMBREL_WINDOWS_PACKAGES[@]}")
((runTests)) && packages+=("${NIMBREL_WINE_PACKAGES[@]}")
nimbrel_apt_install "${packages[@]}"
nimbrel_add_source_entries

bash "$NIMBREL_ROOT/tools/build-mingw-deps.sh"

juceDir="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/cmake/JUCE-[^/]*/JUCEConfig.cmake$')")"
build="$NIMBREL_ROOT/build-windows"

tests=OFF
((runTests)) && tests=ON

cmake -S "$NIMBREL_ROOT" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$NIMBREL_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DJUCE_DIR="$juceDir" \
    -DNIMBREL_BUILD_TESTS="$tests"

if ((runTests)); then
    cmake --build "$build" -j "$NIMBREL_JOBS"
else
    cmake --build "$build" --target NimbrelCore_VST3 -j "$NIMBREL_JOBS"
    echo "Built $build/NimbrelCore_artefacts/Release/VST3/Nimbrel.vst3"
    exit 0
fi

# A new prefix per run: nothing left from earlier runs, and the user's own Wine setup untouched.
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINEARCH=win64

wineboot --init >/dev/null 2>&1

# Windows live on a Wine virtual desktop: as plain X windows without a window manager, each
# closing editor would wait two seconds for the X server to confirm it is gone.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
wineserver -w

# The cases run as one program here, the editor window tests among them.
nimbrel_ctest "$build" "$NIMBREL_JOBS" '^NimbrelTests$'
