#!/bin/bash
# Builds and tests the engine in every configuration:
# release x86-64, release i386 (when g++-multilib is present) and
# x86-64 with AddressSanitizer and UndefinedBehaviorSanitizer.
set -u
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
passed=()
skipped=()

run_build() {
    local name=$1; shift
    echo "=== $name: configure and build ==="
    mkdir -p "$BUILD"
    local log="$BUILD/$name-configure.log"
    if ! cmake -S . -B "$BUILD/$name" -G Ninja "$@" >"$log" 2>&1; then
        cat "$log"
        failed+=("$name (configure)"); return
    fi
    if ! cmake --build "$BUILD/$name" -j "$JOBS"; then
        failed+=("$name (build)"); return
    fi
    echo "=== $name: tests ==="
    if (cd "$BUILD/$name" && ctest --output-on-failure -j "$JOBS" --timeout 900); then
        passed+=("$name")
    else
        failed+=("$name (tests)")
    fi
}

have_m32() {
    echo 'int main() { return 0; }' | g++ -m32 -x c++ -o /tmp/tarvendil-m32-probe - 2>/dev/null
}

run_build release -DCMAKE_BUILD_TYPE=Release
if have_m32; then
    run_build i386 -DCMAKE_BUILD_TYPE=Release -DTARVENDIL_M32=ON
else
    echo "=== i386: SKIPPED (g++-multilib is not installed; the i386 build was not tested) ==="
    skipped+=("i386")
fi
run_build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENDIL_SANITIZE=ON

echo
echo "=== summary ==="
for b in "${passed[@]+"${passed[@]}"}"; do echo "passed:  $b"; done
for b in "${skipped[@]+"${skipped[@]}"}"; do echo "skipped: $b"; done
for b in "${failed[@]+"${failed[@]}"}"; do echo "FAILED:  $b"; done
[ ${#failed[@]} -eq 0 ]
