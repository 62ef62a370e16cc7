#!/bin/bash
# Shows that scripts/check-layers.sh catches an upward include: a scratch
# copy of src/ passes, and fails, naming the file and line, once a core file
# includes a search header.
set -u
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r src "$scratch/src"

if ! scripts/check-layers.sh "$scratch/src" >"$scratch/clean.log"; then
    cat "$scratch/clean.log"
    echo "check-layers-test: FAILED, the unchanged copy did not pass"
    exit 1
fi

target="$scratch/src/core/see.cpp"
echo '#include "search/searchcontext.h"' >>"$target"
line=$(wc -l <"$target")
if scripts/check-layers.sh "$scratch/src" >"$scratch/upward.log"; then
    echo "check-layers-test: FAILED, an include of search from core was accepted"
    exit 1
fi
if ! grep -q "core/see.cpp:$line: includes \"search/searchcontext.h\"" "$scratch/upward.log"; then
    cat "$scratch/upward.log"
    echo "check-layers-test: FAILED, the report does not name core/see.cpp:$line"
    exit 1
fi
echo "check-layers-test: an upward include is refused and named"
