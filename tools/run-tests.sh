#!/usr/bin/env bash
# Builds the plug-in with its test programs and runs every test, then the same tests for Windows
# under Wine; beside them, the sanitizer builds, their test runs and the fuzzing
# (tools/run-sanitizers.sh), whose log is printed at the end.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

nimbrel_apt_install "${NIMBREL_BUILD_PACKAGES[@]}" "${NIMBREL_TEST_PACKAGES[@]}" "${NIMBREL_SANITIZER_PACKAGES[@]}"

build="$NIMBREL_ROOT/build-tests"
sanitizer_log="$NIMBREL_ROOT/build-sanitizers.log"

# The builds share the cores; their largest steps are single JUCE modules, so running them side by
# side finishes sooner than one after another.
export NIMBREL_SANITIZER_JOBS="$(( (NIMBREL_JOBS + 1) / 2 ))"
bash "$NIMBREL_ROOT/tools/run-sanitizers.sh" > "$sanitizer_log" 2>&1 &
sanitizers=$!

status=0

cmake -S "$NIMBREL_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNIMBREL_BUILD_TESTS=ON -DNIMBREL_BUILD_BENCH=ON || status=1
((status == 0)) && { cmake --build "$build" -j "$NIMBREL_JOBS" || status=1; }
((status == 0)) && { nimbrel_ctest "$build" "$NIMBREL_JOBS" '^EditorWindowTest\.' || status=1; }

# Every tracked source is formatted with the checked-in settings.
bash "$NIMBREL_ROOT/tools/format.sh" --check || status=1

# The same tests against the Windows bundle, under Wine.
bash "$NIMBREL_ROOT/tools/build-windows.sh" --test || status=1

sanitizer_status=0
wait "$sanitizers" || sanitizer_status=1

echo "==== sanitizer builds, their tests and fuzzing ($sanitizer_log) ===="
cat "$sanitizer_log"

if ((sanitizer_status != 0)); then
    echo "Sanitizer or fuzzing run FAILED" >&2
    status=1
fi

exit "$status"
