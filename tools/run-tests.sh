#!/usr/bin/env bash
# Builds the plug-in with its test programs and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

nimbrel_apt_install "${NIMBREL_BUILD_PACKAGES[@]}" "${NIMBREL_TEST_PACKAGES[@]}"

build="$NIMBREL_ROOT/build-tests"
cmake -S "$NIMBREL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNIMBREL_BUILD_TESTS=ON -DNIMBREL_BUILD_BENCH=ON
cmake --build "$build" -j "$NIMBREL_JOBS"

(cd "$build" && xvfb-run -a ctest --output-on-failure -j "$NIMBREL_JOBS")

# The same tests against the Windows bundle, under Wine.
bash "$NIMBREL_ROOT/tools/build-windows.sh" --test
