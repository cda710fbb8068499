#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format (clang-format 14, Debian's
# clang-format package); with --fix, formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run --Werror)
[ "${1:-}" = "--fix" ] && mode=(-i)
git ls-files -- bbm bench ecc frame include nand schemes sim tools tests | grep -E '\.(cpp|h)$' |
    xargs clang-format "${mode[@]}"
