#!/usr/bin/env bash
# Fails when a native source file differs from its clang-format layout (.clang-format); lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.c' '*.h' ':!:tests/native/downloads/zip/corpus/*')
clang-format --dry-run --Werror "${files[@]}"
