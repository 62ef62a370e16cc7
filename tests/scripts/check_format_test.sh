#!/bin/bash
# Shows which clang-format scripts/check-format.sh lays the tree out with:
# clang-format-14 wherever it is on PATH, even beside a clang-format of
# another version; else clang-format when it is version 14; else none, and
# the check is skipped with a message. Stand-in formatters on a PATH of
# their own record their calls and accept every file, so the test needs no
# clang-format and changes nothing.
set -u
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-format.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tools the check needs besides a formatter.
mkdir "$work/tools"
for tool in dirname sed find sort; do
    ln -s "$(command -v "$tool")" "$work/tools/$tool"
done

# A stand-in reporting the given version; it logs every other call.
make_formatter() {
    local directory=$1 name=$2 version=$3
    mkdir -p "$directory"
    cat >"$directory/$name" <<STUB
#!/bin/sh
if [ "\$1" = --version ]; then echo "Debian clang-format version $version"; exit 0; fi
echo "$name \$*" >>"$work/calls"
STUB
    chmod 755 "$directory/$name"
}

# Each case: the stand-ins on PATH (name:version, comma-separated), the
# status the check must end with, the text its output must hold and the
# stand-in that must have laid out the files (none when skipped).
cases=(
    'clang-format:15.0.7,clang-format-14:14.0.6|0|files in the layout|clang-format-14'
    'clang-format-14:14.0.6|0|files in the layout|clang-format-14'
    'clang-format:14.0.6|0|files in the layout|clang-format'
    'clang-format:15.0.7|77|SKIPPED, clang-format 15 is not version 14|'
    '|77|SKIPPED, clang-format is not installed|'
)
failures=0
for entry in "${cases[@]}"; do
    IFS='|' read -r formatters expected_status expected_text user <<<"$entry"
    rm -rf "$work/bin" "$work/calls"
    mkdir "$work/bin"
    IFS=',' read -r -a list <<<"$formatters"
    for formatter in "${list[@]+"${list[@]}"}"; do
        make_formatter "$work/bin" "${formatter%%:*}" "${formatter#*:}"
    done
    PATH="$work/bin:$work/tools" "$BASH" "$check" >"$work/out" 2>&1
    status=$?
    label=${formatters:-no clang-format}
    [ $status -eq "$expected_status" ] || {
        echo "FAILED: $label: status $status, not $expected_status: $(cat "$work/out")"
        failures=$((failures + 1))
    }
    grep -qF "$expected_text" "$work/out" || {
        echo "FAILED: $label: no \"$expected_text\" in: $(cat "$work/out")"
        failures=$((failures + 1))
    }
    used=$(cut -d' ' -f1 "$work/calls" 2>/dev/null | sort -u | tr '\n' ' ')
    [ "${used% }" = "$user" ] || {
        echo "FAILED: $label: the files were laid out by '${used% }', not '$user'"
        failures=$((failures + 1))
    }
done
[ $failures -eq 0 ] && echo "check-format test: every choice of formatter passed"
[ $failures -eq 0 ]
