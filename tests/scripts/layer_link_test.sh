#!/bin/bash
# Shows that the build refuses a call into a layer the caller's library does
# not use, although the program, which holds every layer, would link it: in
# a scratch copy of the tree each layer's link check links as committed and
# fails, naming the function, once a file of the layer declares and calls a
# function of another layer; and building the program builds every check.
#
# Usage: tests/scripts/layer_link_test.sh [BITBASE_SOURCE]
#        (the generated kingpawnbitbase.cpp of a build, which the evaluation
#        library compiles; default: the release build's)
set -u
cd "$(dirname "$0")/../.."
bitbase=${1:-build/release/generated/kingpawnbitbase.cpp}
if [ ! -s "$bitbase" ]; then
    echo "layer-link-test: SKIPPED, no generated bitbase at $bitbase (build first, or name one)"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The tree of the program alone, and the bitbase in place of its generator
# (the solution file is only copied, never read, here).
mkdir "$scratch/tree" "$scratch/generated"
cp -r CMakeLists.txt src tools "$scratch/tree/"
cp "$bitbase" "$scratch/generated/kingpawnbitbase.cpp"
: >"$scratch/generated/kingpawnsolution.bin"
if ! cmake -S "$scratch/tree" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTARVENDIL_TESTS=OFF -DTARVENDIL_LTO=OFF -DTARVENDIL_BITBASE_FROM="$scratch/generated" \
    >"$scratch/configure.log" 2>&1; then
    cat "$scratch/configure.log"
    echo "layer-link-test: FAILED, the scratch tree does not configure"
    exit 1
fi

failures=0
# The program waits for every layer's check.
checks=$(ninja -C "$scratch/build" -t query tarvendil)
for layer in core tbindex tablebase evaluation search frontend; do
    if ! grep -qE "^ *\|\| tarvendil_linkcheck_$layer\$" <<<"$checks"; then
        echo "layer-link-test: FAILED, building tarvendil does not build tarvendil_linkcheck_$layer"
        failures=$((failures + 1))
    fi
done

# Each case: the file that gets the lines, the lines, the layer whose check
# must fail and the function its report must name.
cases=(
    'src/core/see.cpp|struct HashTable;\nvoid clearHashTable(HashTable* table);\nvoid clearFromCore(HashTable* table) { clearHashTable(table); }|core|clearHashTable'
    'src/evaluation/material.cpp|void lockTablebase();\nvoid lockFromEvaluation() { lockTablebase(); }|evaluation|lockTablebase'
)
for entry in "${cases[@]}"; do
    IFS='|' read -r file lines layer function <<<"$entry"
    target="$scratch/tree/$file"
    if ! cmake --build "$scratch/build" --target "tarvendil_linkcheck_$layer" >"$scratch/clean.log" 2>&1; then
        cat "$scratch/clean.log"
        echo "layer-link-test: FAILED, the $layer check does not link the committed tree"
        failures=$((failures + 1))
        continue
    fi
    printf '%b\n' "$lines" >>"$target"
    if cmake --build "$scratch/build" --target "tarvendil_linkcheck_$layer" >"$scratch/upward.log" 2>&1; then
        echo "layer-link-test: FAILED, the $layer check linked a call from $file to $function"
        failures=$((failures + 1))
    elif ! grep -q "undefined reference to .$function" "$scratch/upward.log"; then
        cat "$scratch/upward.log"
        echo "layer-link-test: FAILED, the $layer check does not name $function"
        failures=$((failures + 1))
    fi
    cp "$file" "$target"
done
[ $failures -eq 0 ] || exit 1
echo "layer-link-test: every layer's check is built with the program and refuses a call it does not link"
