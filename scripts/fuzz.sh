#!/bin/bash
# Builds every tests/fuzz/<name>_fuzz.cpp as a libFuzzer program with
# clang++ (AddressSanitizer and UndefinedBehaviorSanitizer) in $BUILD/fuzz
# and runs them side by side for a fixed time, each starting from
# tests/fuzz/seeds/<name>.
# Any crash, hang, memory blow-up or sanitizer report fails the run; the
# input that caused it is left in $BUILD/fuzz/findings/<name>/ and belongs in
# the seeds (and a regression test) once the fault is mended.
#
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_TARGETS  names to run (default: every target)
#   FUZZ_CMAKE_ARGS  more CMake arguments (test-all.sh reuses the release
#                 build's bitbase with them)
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
BUILD=${BUILD:-build}
JOBS=${JOBS:-4}
FUZZ_SECONDS=${FUZZ_SECONDS:-30}
dir=$BUILD/fuzz
case $dir in /*) ;; *) dir=$root/$dir ;; esac
export ASAN_OPTIONS=${FUZZ_ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${FUZZ_UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$dir"
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTARVENDIL_FUZZ=ON -DTARVENDIL_TESTS=OFF ${FUZZ_CMAKE_ARGS:-} >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    echo "fuzz: configure FAILED"
    exit 1
fi
if ! cmake --build "$dir" -j "$JOBS" --target fuzz_targets; then
    echo "fuzz: build FAILED"
    exit 1
fi

names=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
    read -r -a names <<<"$FUZZ_TARGETS"
else
    for source in tests/fuzz/*_fuzz.cpp; do
        [ -e "$source" ] || continue
        base=$(basename "$source" .cpp)
        names+=("${base%_fuzz}")
    done
fi

# Every target at once, each on one core, for FUZZ_SECONDS.
pids=()
for name in "${names[@]}"; do
    # A fresh working corpus each run, so every run starts from the seeds.
    corpus="$dir/corpus/$name"
    findings="$dir/findings/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$findings"
    seeds=()
    [ -d "tests/fuzz/seeds/$name" ] && seeds=("$root/tests/fuzz/seeds/$name")
    # Each target runs in a directory of its own: the engine writes its log
    # file into the working directory.
    work="$dir/work/$name"
    mkdir -p "$work"
    echo "=== fuzz $name: ${FUZZ_SECONDS} s ==="
    (cd "$work" && "$dir/fuzz_$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
        "$corpus" "${seeds[@]+"${seeds[@]}"}") >"$dir/$name.log" 2>&1 &
    pids+=($!)
done

failed=()
for i in "${!names[@]}"; do
    name=${names[$i]}
    log="$dir/$name.log"
    wait "${pids[$i]}"
    status=$?
    if [ $status -ne 0 ]; then
        tail -n 60 "$log"
        echo "fuzz $name FAILED (status $status); inputs in $dir/findings/$name/, log in $log"
        failed+=("$name")
    else
        echo "fuzz $name: $(grep -E "^stat::number_of_executed_units" "$log" | head -1)"
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: FAILED: ${failed[*]}"
    exit 1
fi
echo "fuzz: ${#names[@]} targets passed"
