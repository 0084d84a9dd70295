#!/usr/bin/env bash
# Builds the plug-in in Release and installs Nimbrel.vst3 into ~/.vst3.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

nimbrel_apt_install "${NIMBREL_BUILD_PACKAGES[@]}"

build="$NIMBREL_ROOT/build-release"
cmake -S "$NIMBREL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target NimbrelCore_VST3 -j "$NIMBREL_JOBS"

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Nimbrel.vst3"
cp -R "$build/NimbrelCore_artefacts/Release/VST3/Nimbrel.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Nimbrel.vst3"
