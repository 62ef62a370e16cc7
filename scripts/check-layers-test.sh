#!/bin/bash
# Shows that scripts/check-layers.sh catches an upward include in each form
# it reads: a scratch copy of src/ passes, and fails, naming the file and
# line, once a core file includes a search header quoted, angled or through
# a macro, or includes through a macro it does not define, and once a core
# test includes a search helper or header.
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
# and the text the report must hold after the file's name and line.
cases=(
    'src/core/see.cpp|#include "search/searchcontext.h"|includes "search/searchcontext.h"'
    'src/core/see.cpp|#include <search/searchcontext.h>|includes "search/searchcontext.h"'
    'src/core/see.cpp|#define UPWARD_HEADER "search/hash.h"\n#include UPWARD_HEADER|includes "search/hash.h"'
    'src/core/see.cpp|#include UNDEFINED_HEADER|includes through the macro UNDEFINED_HEADER'
    'tests/core/see_test.cpp|#include "search_testing.h"|includes "search_testing.h"'
    'tests/core/see_test.cpp|#include "search/searchcontext.h"|includes "search/searchcontext.h"'
    'tests/core/see_test.cpp|#define UPWARD_HELPER "search_testing.h"\n#include UPWARD_HELPER|includes "search_testing.h"'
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
    line=$(wc -l <"$target")
    if scripts/check-layers.sh "$scratch/src" >"$scratch/upward.log"; then
        echo "check-layers-test: FAILED, $file accepted: $lines"
        failures=$((failures + 1))
    elif ! grep -qF "$file:$line: $expected" "$scratch/upward.log"; then
        cat "$scratch/upward.log"
        echo "check-layers-test: FAILED, the report does not name $file:$line for: $lines"
        failures=$((failures + 1))
    fi
done
rm -rf "$scratch/tests"
# A system header in angle brackets lies in no layer and passes.
rm -rf "$scratch/src"
cp -r src "$scratch/src"
echo '#include <sys/types.h>' >>"$scratch/src/core/see.cpp"
if ! scripts/check-layers.sh "$scratch/src" >"$scratch/system.log"; then
    cat "$scratch/system.log"
    echo "check-layers-test: FAILED, a system header was refused"
    failures=$((failures + 1))
fi
[ $failures -eq 0 ] || exit 1
echo "check-layers-test: every upward include form is refused and named"
