#!/bin/bash
# Fails when an #include in the source tree points up a layer: quoted,
# angled (<search/hash.h> compiles too, src is an include directory) or
# through a macro defined in the same file (#define H "search/hash.h",
# #include H); a macro include the file does not define is refused.
#
# The layers, lowest first. A file may include headers of its own folder and
# of the folders below it; src/tarvendil.h, the shared header under all of
# them, includes nothing of the tree. The tablebase indexing (tbindex) uses
# only the core; the tablebase access may use the indexing as well.
#
# The tests keep the same order: tests/<layer>/ and the helpers in
# tests/support/<layer>/ may include the engine headers of their layer and
# those below, and the helpers of those layers (by bare name); the fuzz
# targets, which link the whole engine, are not checked.
#
# Usage: scripts/check-layers.sh [SOURCE_DIR [TESTS_DIR]]
#        (default: src, and the tests folder beside it when there is one)
set -u
LAYERS=(core tbindex tablebase evaluation search frontend)

cd "$(dirname "$0")/.."
root=${1:-src}
root=${root%/}
tests=${2:-$(dirname "$root")/tests}
tests=${tests%/}

# Rank of a folder (1 = core), 0 for the shared header, empty when unknown.
rank_of() {
    local folder=$1 i
    [ "$folder" = "tarvendil.h" ] && { echo 0; return; }
    for i in "${!LAYERS[@]}"; do
        [ "${LAYERS[$i]}" = "$folder" ] && { echo $((i + 1)); return; }
    done
}

# The included path relative to the source root: "folder/file.h" as the tree
# writes it, or a name beside the including file.
resolve() {
    local file_dir=$1 target=$2
    if [ -e "$root/$target" ] || [[ "$target" == */* && "$target" != .* ]]; then
        echo "$target"
    else
        realpath -m --relative-to="$root" "$file_dir/$target"
    fi
}

# The header an include line names: sets target and quoted (1 for "...",
# 0 for <...>), reading a macro's definition in the same file. Fails for a
# line that includes nothing, and reports a macro the file does not define.
read_include() {
    local file=$1 line=$2 text=$3 macro definition
    if [[ "$text" =~ include[[:space:]]*\"([^\"]+)\" ]]; then
        target=${BASH_REMATCH[1]}; quoted=1
    elif [[ "$text" =~ include[[:space:]]*\<([^\>]+)\> ]]; then
        target=${BASH_REMATCH[1]}; quoted=0
    elif [[ "$text" =~ include[[:space:]]*([A-Za-z_][A-Za-z0-9_]*) ]]; then
        macro=${BASH_REMATCH[1]}
        definition=$(grep -E "^[[:space:]]*#[[:space:]]*define[[:space:]]+$macro[[:space:]]" "$file" | head -n 1)
        if [[ "$definition" =~ \"([^\"]+)\" ]]; then
            target=${BASH_REMATCH[1]}; quoted=1
        elif [[ "$definition" =~ \<([^\>]+)\> ]]; then
            target=${BASH_REMATCH[1]}; quoted=0
        else
            echo "$file:$line: includes through the macro $macro, which the file does not define as a header name"
            status=1
            return 1
        fi
    else
        return 1
    fi
}

status=0
count=0
while IFS= read -r file; do
    count=$((count + 1))
    relative=${file#"$root"/}
    if [[ "$relative" == */* ]]; then folder=${relative%%/*}; else folder=$relative; fi
    own=$(rank_of "$folder")
    if [ -z "$own" ]; then
        echo "$file: folder '$folder' is in no layer (add it to LAYERS in scripts/check-layers.sh)"
        status=1
        continue
    fi
    while IFS= read -r hit; do
        line=${hit%%:*}
        text=${hit#*:}
        read_include "$file" "$line" "$text" || continue
        if [ $quoted -eq 1 ]; then
            path=$(resolve "$(dirname "$file")" "$target")
        else
            # An angled name is looked up from the source root only; a
            # system header lies in no layer folder and is skipped.
            path=$target
            [[ "$path" == */* ]] && to=${path%%/*} || to=$path
            [ -n "$(rank_of "$to")" ] || continue
        fi
        if [[ "$path" == */* ]]; then to=${path%%/*}; else to=$path; fi
        theirs=$(rank_of "$to")
        if [ -z "$theirs" ]; then
            # A header from outside the tree's folders (none today).
            [[ "$path" == ..* ]] || [ "$own" -eq 0 ] || continue
            echo "$file:$line: includes \"$target\" from outside the source tree"
            status=1
        elif [ "$own" -eq 0 ] || [ "$theirs" -gt "$own" ]; then
            echo "$file:$line: includes \"$target\": $folder may not include $to (layers: tarvendil.h ${LAYERS[*]})"
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# The tests: the layer of a file is its folder under tests/ or
# tests/support/; a bare name is a header beside the file or a helper of
# tests/support/<layer>/.
helper_rank() {
    local name=$1 found
    found=$(find "$tests/support" -mindepth 2 -maxdepth 2 -name "$name" 2>/dev/null | head -n 1)
    [ -n "$found" ] || return
    rank_of "$(basename "$(dirname "$found")")"
}

if [ -d "$tests" ]; then
    while IFS= read -r file; do
        relative=${file#"$tests"/}
        relative=${relative#support/}
        [[ "$relative" == */* ]] || continue   # testmain.cpp names no layer
        folder=${relative%%/*}
        own=$(rank_of "$folder")
        [ -n "$own" ] || continue              # fuzz, data, scripts
        count=$((count + 1))
        while IFS= read -r hit; do
            line=${hit%%:*}
            text=${hit#*:}
            read_include "$file" "$line" "$text" || continue
            if [[ "$target" == */* ]]; then
                theirs=$(rank_of "${target%%/*}")
            elif [ -e "$(dirname "$file")/$target" ] || [ "$target" = "tarvendil.h" ]; then
                continue
            else
                theirs=$(helper_rank "$target")
            fi
            [ -n "$theirs" ] || continue       # a system or GoogleTest header
            if [ "$theirs" -gt "$own" ]; then
                echo "$file:$line: includes \"$target\": tests of $folder may not include ${LAYERS[$((theirs - 1))]} (layers: ${LAYERS[*]})"
                status=1
            fi
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
    done < <(find "$tests" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
fi

if [ $count -eq 0 ]; then
    echo "check-layers: no sources under $root"
    exit 1
fi
[ $status -eq 0 ] && echo "check-layers: $count files, every include points down a layer"
exit $status
