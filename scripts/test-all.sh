#!/bin/bash
# Checks that every include points down a layer, then builds and tests the
# engine in every configuration:
# release x86-64, release i386 (when g++-multilib is present),
# x86-64 with AddressSanitizer and UndefinedBehaviorSanitizer, and
# x86-64 with ThreadSanitizer for the tests that run search threads, and
# the libFuzzer targets of tests/fuzz (when clang++ is present).
set -u
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A data race ends the process with status 66, so the test that saw it fails
# (also when it is the engine program run through pipes).
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1}
# The threaded tests: test program and GoogleTest filter.
THREADED_TESTS=(
    "test_search:SearchThreads*:HashConcurrency*"
    "test_frontend:UciSearchSession*:UciMate*:UciTablebases*:SelfPlay*:OfflineRun*"
)

failed=()
passed=()
skipped=()

# Configures and builds one configuration; on failure records it and
# returns non-zero.
configure_and_build() {
    local name=$1; shift
    echo "=== $name: configure and build ==="
    mkdir -p "$BUILD"
    local log="$BUILD/$name-configure.log"
    if ! cmake -S . -B "$BUILD/$name" -G Ninja "$@" >"$log" 2>&1; then
        cat "$log"
        failed+=("$name (configure)"); return 1
    fi
    if ! cmake --build "$BUILD/$name" -j "$JOBS"; then
        failed+=("$name (build)"); return 1
    fi
}

run_build() {
    local name=$1
    configure_and_build "$@" || return
    echo "=== $name: tests ==="
    if (cd "$BUILD/$name" && ctest --output-on-failure -j "$JOBS" --timeout 900); then
        passed+=("$name")
    else
        failed+=("$name (tests)")
    fi
}

# Builds like run_build, then runs only the threaded tests.
run_threaded_build() {
    local name=$1
    configure_and_build "$@" || return
    echo "=== $name: threaded tests ==="
    local ok=1 entry program filter
    for entry in "${THREADED_TESTS[@]}"; do
        program=${entry%%:*}
        filter=${entry#*:}
        if ! (cd "$BUILD/$name" && timeout 900 "./$program" --gtest_filter="$filter"); then
            ok=0
        fi
    done
    if [ $ok -eq 1 ]; then passed+=("$name"); else failed+=("$name (tests)"); fi
}

# clang++ with libFuzzer's runtime and the sanitizers.
have_libfuzzer() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local probe
    probe=$(mktemp /tmp/tarvendil-fuzz-probe.XXXXXX) || return 1
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer,address,undefined -x c++ -o "$probe" - 2>/dev/null
    local status=$?
    rm -f "$probe"
    return $status
}

have_m32() {
    echo 'int main() { return 0; }' | g++ -m32 -x c++ -o /tmp/tarvendil-m32-probe - 2>/dev/null
}

# The include layers first: a failure is listed, the builds still run.
echo "=== layers: include check ==="
if scripts/check-layers.sh && scripts/check-layers-test.sh; then
    passed+=("layers")
else
    failed+=("layers (an include points up a layer)")
fi

run_build release -DCMAKE_BUILD_TYPE=Release
if have_m32; then
    run_build i386 -DCMAKE_BUILD_TYPE=Release -DTARVENDIL_M32=ON
else
    echo "=== i386: SKIPPED (g++-multilib is not installed; the i386 build was not tested) ==="
    skipped+=("i386")
fi
run_build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENDIL_SANITIZE=ON
run_threaded_build threads -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENDIL_TSAN=ON
if have_libfuzzer; then
    echo "=== fuzz: libFuzzer targets (clang++, ASan+UBSan) ==="
    if BUILD=$BUILD JOBS=$JOBS scripts/fuzz.sh; then passed+=("fuzz"); else failed+=("fuzz"); fi
else
    echo "=== fuzz: SKIPPED (clang++ with libFuzzer is not installed; the fuzz targets were not run) ==="
    skipped+=("fuzz")
fi

echo
echo "=== summary ==="
for b in "${passed[@]+"${passed[@]}"}"; do echo "passed:  $b"; done
for b in "${skipped[@]+"${skipped[@]}"}"; do echo "skipped: $b"; done
for b in "${failed[@]+"${failed[@]}"}"; do echo "FAILED:  $b"; done
[ ${#failed[@]} -eq 0 ]
