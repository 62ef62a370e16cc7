#!/bin/bash
# Builds and tests the engine in every configuration (the include-layer
# check is a CTest entry of each):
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
# One entry per failing test, "build: program Suite.Test", for the summary.
failed_tests=()

# The GoogleTest tests that failed in one run of a test program, one
# "Suite.Test" a line: the failing test cases of its XML report, or, when the
# program ended without writing one (a crash, a sanitizer report, a kill at
# the time limit), the test it had started last and not finished, from its
# output.
failing_gtest_cases() {
    local xml=$1 log=$2
    if [ -s "$xml" ]; then
        # One element a line as GoogleTest writes it; failure texts sit in
        # CDATA sections that may span lines and are skipped.
        awk '
            function attribute(key,    found) {
                if (match($0, " " key "=\"[^\"]*\"")) {
                    found = substr($0, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
                    return found
                }
                return ""
            }
            inText { if (index($0, "]]>")) inText = 0; next }
            /^ *<testcase / { name = attribute("name"); suite = attribute("classname"); shown = 0 }
            /^ *<failure / {
                if (!shown) {
                    print (name == "" ? "(outside any test)" : suite "." name)
                    shown = 1
                }
                if (index($0, "<![CDATA[") && !index($0, "]]>")) inText = 1
            }
        ' "$xml"
    elif [ -s "$log" ]; then
        awk '
            $1 == "[" && $2 == "RUN" && $3 == "]" { running = $4 }
            $1 == "[" && ($2 == "OK" || $2 == "FAILED" || $2 == "SKIPPED") && $3 == "]" && $4 == running { running = "" }
            END { if (running != "") print running " (ended without a result: crash, sanitizer report or time limit)" }
        ' "$log"
    fi
}

# Lists the failed tests of one test program under the build's name; a
# program that failed without a test to blame is listed by itself.
record_failed_program() {
    local name=$1 program=$2 xml=$3 log=$4
    local found=0 test
    while IFS= read -r test; do
        [ -n "$test" ] || continue
        failed_tests+=("$name: $program $test")
        found=1
    done < <(failing_gtest_cases "$xml" "$log")
    if [ $found -eq 0 ]; then
        failed_tests+=("$name: $program (no failing test recorded; see its output above)")
    fi
}

# After a failed CTest run: every failed entry. Each GoogleTest test is an
# entry of its own, named "area:Suite.Test" for the program test_area, so a
# crash or a time limit is blamed on its test as well.
record_failed_ctest_entries() {
    local name=$1 dir=$2
    local failedLog="$dir/Testing/Temporary/LastTestsFailed.log"
    local entry
    [ -s "$failedLog" ] || return
    while IFS= read -r entry; do
        entry=${entry#*:}
        [ -n "$entry" ] || continue
        if [[ "$entry" == *:* ]]; then
            failed_tests+=("$name: test_${entry%%:*} ${entry#*:}")
        else
            failed_tests+=("$name: $entry")
        fi
    done <"$failedLog"
}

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
    local dir="$BUILD/$name"
    rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
    if (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 900); then
        passed+=("$name")
    else
        failed+=("$name (tests)")
        record_failed_ctest_entries "$name" "$dir"
    fi
}

# Builds like run_build, then runs only the threaded tests.
run_threaded_build() {
    local name=$1
    configure_and_build "$@" || return
    echo "=== $name: threaded tests ==="
    local dir="$BUILD/$name"
    local results
    results="$(cd "$dir" && pwd)/test-results"
    rm -rf "$results"
    mkdir -p "$results"
    local ok=1 entry program filter status
    for entry in "${THREADED_TESTS[@]}"; do
        program=${entry%%:*}
        filter=${entry#*:}
        (cd "$dir" && timeout 900 "./$program" --gtest_filter="$filter" \
            --gtest_output="xml:$results/$program.xml") 2>&1 | tee "$results/$program.log"
        status=${PIPESTATUS[0]}
        if [ "$status" -ne 0 ]; then
            ok=0
            record_failed_program "$name" "$program" "$results/$program.xml" "$results/$program.log"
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

# The release build solves the king-and-pawn bitbase; the others copy its
# output (the generator runs natively in every configuration, so its output
# is the same).
run_build release -DCMAKE_BUILD_TYPE=Release
bitbase=
if [ -s "$BUILD/release/generated/kingpawnsolution.bin" ]; then
    bitbase="-DTARVENDIL_BITBASE_FROM=$(cd "$BUILD/release/generated" && pwd)"
fi
if have_m32; then
    run_build i386 -DCMAKE_BUILD_TYPE=Release -DTARVENDIL_M32=ON $bitbase
else
    echo "=== i386: SKIPPED (g++-multilib is not installed; the i386 build was not tested) ==="
    skipped+=("i386")
fi
run_build sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENDIL_SANITIZE=ON $bitbase
run_threaded_build threads -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVENDIL_TSAN=ON $bitbase
if have_libfuzzer; then
    echo "=== fuzz: libFuzzer targets (clang++, ASan+UBSan) ==="
    if BUILD=$BUILD JOBS=$JOBS FUZZ_CMAKE_ARGS="$bitbase" scripts/fuzz.sh; then passed+=("fuzz"); else failed+=("fuzz"); fi
else
    echo "=== fuzz: SKIPPED (clang++ with libFuzzer is not installed; the fuzz targets were not run) ==="
    skipped+=("fuzz")
fi

echo
echo "=== summary ==="
for b in "${passed[@]+"${passed[@]}"}"; do echo "passed:  $b"; done
for b in "${skipped[@]+"${skipped[@]}"}"; do echo "skipped: $b"; done
for b in "${failed[@]+"${failed[@]}"}"; do echo "FAILED:  $b"; done
for t in "${failed_tests[@]+"${failed_tests[@]}"}"; do echo "FAILED:  $t"; done
[ ${#failed[@]} -eq 0 ]
