#!/usr/bin/env bash
# Formats the tracked C++ sources with clang-format-14 and the checked-in .clang-format; with --check,
# changes nothing and fails on any file that is not formatted. Generated code (the pictures' binary
# data) lives in the build folder and is never tracked; the fuzzers' kept inputs are data.
#
# Usage: tools/format.sh [--check]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=(-i)
case "${1:-}" in
    "") ;;
    --check) mode=(--dry-run -Werror) ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

# A checkout made by another user (a CI runner's, say) is still listed.
git -c safe.directory="$PWD" ls-files -z -- '*.cpp' '*.h' '*.inc' ':!:tests/fuzz/regressions/' \
    | xargs -0 --no-run-if-empty clang-format-14 "${mode[@]}"
