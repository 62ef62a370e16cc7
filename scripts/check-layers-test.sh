#!/bin/bash
# Shows that scripts/check-layers.sh catches an upward include in each form
# it reads: a scratch copy of src/ passes, and fails, naming the file and
# line, once a core file includes a search header quoted, angled, through a
# macro, by a path with ".." or on a line continued with a backslash, or
# includes through a macro it does not define, and once a core test
# includes a search helper or header, by name or by a path from the test;
# a system header and downward includes in the same forms pass.
set -u
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! scripts/check-layers.sh src >"$scratch/clean.log"; then
    cat "$scratch/clean.log"
    echo "check-layers-test: FAILED, the source tree did not pass"
    exit 1
fi

# Each case: the file under the scratch tree that gets the lines, the lines,
# and the text the report must hold after the file's name and the first line
# of the last (backslash-joined) line; none for lines that must pass.
cases=(
    'src/core/see.cpp|#include "search/searchcontext.h"|includes "search/searchcontext.h"'
    'src/core/see.cpp|#include <search/searchcontext.h>|includes "search/searchcontext.h"'
    'src/core/see.cpp|#define UPWARD_HEADER "search/hash.h"\n#include UPWARD_HEADER|includes "search/hash.h"'
    'src/core/see.cpp|#include UNDEFINED_HEADER|includes through the macro UNDEFINED_HEADER'
    'src/core/see.cpp|#include "../search/hash.h"|includes "../search/hash.h"'
    'src/core/see.cpp|#include "core/../search/hash.h"|includes "core/../search/hash.h"'
    'src/core/see.cpp|#include \\\n    "search/hash.h"|includes "search/hash.h"'
    'src/core/see.cpp|#define UPWARD_HEADER \\\n    "search/hash.h"\n#include UPWARD_HEADER|includes "search/hash.h"'
    'tests/core/see_test.cpp|#include "search_testing.h"|includes "search_testing.h"'
    'tests/core/see_test.cpp|#include "search/searchcontext.h"|includes "search/searchcontext.h"'
    'tests/core/see_test.cpp|#define UPWARD_HELPER "search_testing.h"\n#include UPWARD_HELPER|includes "search_testing.h"'
    'tests/core/see_test.cpp|#include "../../src/search/hash.h"|includes "../../src/search/hash.h"'
    'tests/core/see_test.cpp|#include "../support/search/search_testing.h"|includes "../support/search/search_testing.h"'
    'tests/core/see_test.cpp|#include "core/../search/searchcontext.h"|includes "core/../search/searchcontext.h"'
    'tests/core/see_test.cpp|# \\\ninclude "search_testing.h"|includes "search_testing.h"'
    'src/core/see.cpp|#include <sys/types.h>|'
    'src/search/hash.cpp|#include "../core/move.h"|'
    'tests/search/hash_test.cpp|#include "../support/core/board_testing.h"|'
    'tests/search/hash_test.cpp|#include \\\n    "search/hash.h"|'
)
failures=0
for entry in "${cases[@]}"; do
    file=${entry%%|*}
    rest=${entry#*|}
    lines=${rest%%|*}
    expected=${rest#*|}
    rm -rf "$scratch/src" "$scratch/tests"
    cp -r src tests "$scratch/"
    target="$scratch/$file"
    printf '%b\n' "$lines" >>"$target"
    line=$(awk '{ if (!open) start = NR; open = /\\$/ } END { print start }' "$target")
    if [ -z "$expected" ]; then
        if ! scripts/check-layers.sh "$scratch/src" >"$scratch/upward.log"; then
            cat "$scratch/upward.log"
            echo "check-layers-test: FAILED, $file refused: $lines"
            failures=$((failures + 1))
        fi
    elif scripts/check-layers.sh "$scratch/src" >"$scratch/upward.log"; then
        echo "check-layers-test: FAILED, $file accepted: $lines"
        failures=$((failures + 1))
    elif ! grep -qF "$file:$line: $expected" "$scratch/upward.log"; then
        cat "$scratch/upward.log"
        echo "check-layers-test: FAILED, the report does not name $file:$line for: $lines"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "check-layers-test: every upward include form is refused and named, and downward ones pass"
