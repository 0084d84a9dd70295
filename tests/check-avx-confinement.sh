#!/usr/bin/env bash
# The module has to load and run on any x86-64 CPU: AVX instructions (VEX or EVEX encoded, all
# spelled with a leading "v") may appear only in the engine's AVX2 build, which runs only on CPUs
# that have AVX2. Lists every other function that holds one and fails if there is any.
#
# Usage: check-avx-confinement.sh MODULE [OBJDUMP]
#   MODULE has to hold its symbol table; OBJDUMP is the target's objdump (default: objdump).
set -euo pipefail

module="$1"
objdump="${2:-objdump}"
disassembly="$("$objdump" -d --no-show-raw-insn -C "$module")"
offenders="$(awk '/^[0-9a-f]+ <.*>:$/ { name = $0; next }
                  /\tv[a-z0-9]+[ \t]/ { if (!(name in seen)) { seen[name] = 1; print name } }' <<< "$disassembly" \
    | grep -v '::avx2::' || true)"
engine_functions="$(grep -c '::avx2::runEngine' <<< "$disassembly" || true)"

# Without its symbols a module shows no functions to tell apart, so that is named first.
if [[ "$engine_functions" -eq 0 ]]; then
    echo "no AVX2 engine found in $module (are its symbols stripped?)" >&2
    exit 1
fi

if [[ -n "$offenders" ]]; then
    echo "AVX instructions outside the AVX2 engine in $module:" >&2
    echo "$offenders" >&2
    exit 1
fi

echo "AVX instructions only in the AVX2 engine of $module"
