#!/usr/bin/env bash
# Builds static mingw-w64 libpng and libjpeg-turbo from Debian's source packages into a prefix
# outside the source tree. JUCE as packaged by Debian leaves its bundled image codecs out, and
# Debian ships no mingw builds of them. zlib comes from libz-mingw-w64-dev.
#
# Usage: tools/build-mingw-deps.sh [PREFIX]
#   PREFIX defaults to ~/.cache/nimbrel-mingw, where the Windows configuration looks for it.
#   A finished prefix is reused while this script, the toolchain file and the compiler stay
#   the same.
# Needs: g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev, cmake, dpkg-dev and deb-src entries
# for the distribution (tools/build-windows.sh sets all of that up).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
toolchain="$repo/cmake/mingw-w64-x86_64.cmake"
prefix="${1:-$HOME/.cache/nimbrel-mingw}"
sysroot=/usr/x86_64-w64-mingw32

key="$( { cat "${BASH_SOURCE[0]}" "$toolchain"; x86_64-w64-mingw32-gcc-posix --version; } | sha256sum | cut -c1-16)"
stamp="$prefix/.built-$key"

if [[ -f "$stamp" ]]; then
    echo "mingw image libraries: up to date in $prefix"
    exit 0
fi

jobs="$(nproc)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Only a prefix this script made (or an empty folder) is ever cleared.
marker="$prefix/.nimbrel-mingw-prefix"
if [[ -d "$prefix" && -n "$(ls -A "$prefix")" && ! -f "$marker" ]]; then
    echo "build-mingw-deps: $prefix holds other files; give an empty or new folder" >&2
    exit 1
fi

rm -rf "$prefix"
mkdir -p "$prefix"
touch "$marker"

if ! (cd "$work" && apt-get source libpng1.6 libjpeg-turbo) > "$work/apt-source.log" 2>&1; then
    cat "$work/apt-source.log" >&2
    exit 1
fi

cross=(-G "Unix Makefiles"
       -DCMAKE_TOOLCHAIN_FILE="$toolchain"
       -DCMAKE_BUILD_TYPE=Release
       -DCMAKE_INSTALL_PREFIX="$prefix"
       -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

pngSrc="$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*')"
cmake -S "$pngSrc" -B "$work/png-build" "${cross[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_LIBRARY="$sysroot/lib/libz.a" >/dev/null
cmake --build "$work/png-build" -j"$jobs" >/dev/null
cmake --install "$work/png-build" >/dev/null

jpegSrc="$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*')"
cmake -S "$jpegSrc" -B "$work/jpeg-build" "${cross[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
    -DWITH_JPEG8=ON >/dev/null
cmake --build "$work/jpeg-build" -j"$jobs" --target jpeg-static >/dev/null
mkdir -p "$prefix/include" "$prefix/lib"
cp "$work/jpeg-build/libjpeg.a" "$prefix/lib/"
cp "$work/jpeg-build/jconfig.h" "$jpegSrc/jmorecfg.h" "$jpegSrc/jpeglib.h" "$jpegSrc/jerror.h" \
   "$jpegSrc/jpegint.h" "$prefix/include/"

# JUCE declares the codec inside its own namespace after windows.h has been read; the guard
# would then hide the namespace's boolean, so the typedef must not depend on rpcndr.h.
jconfig="$prefix/include/jconfig.h"
sed -i -e '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' "$jconfig"
if grep -q '__RPCNDR_H__' "$jconfig" || ! grep -q '^typedef unsigned char boolean;' "$jconfig"; then
    echo "build-mingw-deps: unexpected jconfig.h layout, boolean typedef not made unconditional" >&2
    exit 1
fi

ls "$work"/*.dsc | xargs -n1 basename > "$prefix/SOURCES"
touch "$stamp"
echo "mingw image libraries: built into $prefix ($(tr '\n' ' ' < "$prefix/SOURCES"))"
