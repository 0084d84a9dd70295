#!/usr/bin/env bash
# Builds the tests once more with clang under AddressSanitizer and UndefinedBehaviorSanitizer (with
# the fuzz targets) and the stress test under ThreadSanitizer, runs them, and fuzzes each target for
# a bounded time. Any report of a sanitizer, a crash, a hang or a leak fails the run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

nimbrel_apt_install "${NIMBREL_BUILD_PACKAGES[@]}" "${NIMBREL_TEST_PACKAGES[@]}" "${NIMBREL_SANITIZER_PACKAGES[@]}"

jobs="${NIMBREL_SANITIZER_JOBS:-$NIMBREL_JOBS}"
fuzz_seconds="${NIMBREL_FUZZ_SECONDS:-60}"
asan_build="$NIMBREL_ROOT/build-asan"
tsan_build="$NIMBREL_ROOT/build-tsan"

# Optimised a little, but without NDEBUG, so JUCE's assertions and leak detector stay on; a
# configuration other than Release also keeps link-time optimisation out of these builds. The
# bundle's sanitizer calls are served by the runtime of the host program that loads it.
configure()
{
    local build="$1" compile_flags="$2" link_flags="$3"
    shift 3

    cmake -S "$NIMBREL_ROOT" -B "$build" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
        -DCMAKE_C_FLAGS="$compile_flags" -DCMAKE_CXX_FLAGS="$compile_flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$link_flags" \
        -DNIMBREL_BUILD_TESTS=ON -DNIMBREL_SANITIZED_BUNDLE=ON "$@"
}

# Both JUCE copies in a host-level run (the host's and the bundle's) have classes of the same names,
# so the vptr check would compare unrelated types; everything else is checked, and the first report
# stops the run. The coverage counters are what libFuzzer steers by.
asan="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all"
coverage="-fsanitize-coverage=inline-8bit-counters,pc-table,trace-cmp"
configure "$asan_build" "$asan -fno-omit-frame-pointer $coverage" "$asan" -DNIMBREL_BUILD_FUZZ=ON
configure "$tsan_build" "-fsanitize=thread -fno-omit-frame-pointer" "-fsanitize=thread"

cmake --build "$asan_build" -j "$jobs" &
asan_pid=$!
cmake --build "$tsan_build" --target NimbrelStress -j "$jobs" &
tsan_pid=$!
wait "$asan_pid"
wait "$tsan_pid"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# The editor window tests are left to the normal build: slowed down by the sanitizers, a late focus
# event from the bare X server takes the name entry's focus more often than three tries outlast. The
# editor's code runs here all the same, in the editor and preset bar tests.
(cd "$asan_build" && xvfb-run -a -n 80 ctest --output-on-failure -j "$jobs" -E '^EditorWindowTest\.')
(cd "$tsan_build" && xvfb-run -a -n 70 ctest --output-on-failure -R NimbrelStress)

# Fuzzing: seeds from the plug-in's own saved states, the kept regressions, and a corpus that grows
# from run to run while the build folder lives. A failing input is written to $asan_build/fuzz/.
seeds="$asan_build/fuzz/seeds"
"$asan_build/tests/fuzz/NimbrelFuzzSeeds" "$seeds"

fuzz()
{
    local target="$1" name="$2"
    local corpus="$asan_build/fuzz/corpus/$name" regressions="$NIMBREL_ROOT/tests/fuzz/regressions/$name"
    local inputs=("$corpus" "$seeds/$name")
    mkdir -p "$corpus"
    [[ -d "$regressions" ]] && inputs+=("$regressions")

    if ! "$asan_build/tests/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=4096 \
            -print_final_stats=1 -artifact_prefix="$asan_build/fuzz/$name-" "${inputs[@]}"; then
        echo "$target failed: keep the input it names above in tests/fuzz/regressions/$name/" >&2
        return 1
    fi
}

fuzz NimbrelStateFuzz state
fuzz NimbrelPresetFuzz preset
