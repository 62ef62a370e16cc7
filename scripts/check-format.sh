#!/bin/bash
# Fails when a source or test file differs from the layout in .clang-format,
# naming the files. The layout is written for clang-format 14: the check
# uses clang-format-14 where it is on PATH, else clang-format when that is
# version 14; with another version, or none, it is skipped (exit 77) with a
# message, since versions lay out some lines differently.
#
# Usage: scripts/check-format.sh
set -u
cd "$(dirname "$0")/.."
if command -v clang-format-14 >/dev/null 2>&1; then
    formatter=clang-format-14
elif command -v clang-format >/dev/null 2>&1; then
    version=$(clang-format --version | sed -nE 's/.*version ([0-9]+)\..*/\1/p')
    if [ "$version" != "14" ]; then
        echo "check-format: SKIPPED, clang-format ${version:-of unknown version} is not version 14"
        exit 77
    fi
    formatter=clang-format
else
    echo "check-format: SKIPPED, clang-format is not installed"
    exit 77
fi
mapfile -t files < <(find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
status=0
for file in "${files[@]}"; do
    if ! "$formatter" --dry-run -Werror "$file" >/dev/null 2>&1; then
        echo "check-format: $file differs from .clang-format ($formatter -i $file)"
        status=1
    fi
done
[ $status -eq 0 ] && echo "check-format: ${#files[@]} files in the layout of .clang-format"
exit $status
