#!/bin/bash
# Fails when an #include in the source tree points up a layer: quoted,
# angled (<search/hash.h> compiles too, src is an include directory) or
# through a macro defined in the same file (#define H "search/hash.h",
# #include H); a macro include the file does not define is refused. A path
# is judged where the compiler finds it: a quoted one beside the including
# file first ("../search/hash.h"), with "." and ".." folded away; a line
# continued with a backslash is read as one.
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
# Rank of a folder (1 = core), 0 for the shared header.
declare -A RANKS=([tarvendil.h]=0)
for i in "${!LAYERS[@]}"; do RANKS[${LAYERS[$i]}]=$((i + 1)); done

cd "$(dirname "$0")/.."
root=${1:-src}
root=${root%/}
tests=${2:-$(dirname "$root")/tests}
tests=${tests%/}

# Sets rank to the rank of a folder, empty when it is in no layer.
rank_of() {
    rank=
    [ -n "$1" ] && rank=${RANKS[$1]:-}
}

# Sets normalised to the path with "." and ".." folded away, without looking
# at the file system ("a/./b/../c" is "a/c", "a/../../b" is "../b").
normalise() {
    local parts part kept=() lead=
    [[ "$1" == /* ]] && lead=/
    IFS=/ read -r -a parts <<<"$1"
    for part in "${parts[@]}"; do
        case $part in
            '' | .) ;;
            ..)
                if [ ${#kept[@]} -gt 0 ] && [ "${kept[-1]}" != .. ]; then
                    unset 'kept[-1]'
                elif [ -z "$lead" ]; then
                    kept+=(..)
                fi
                ;;
            *) kept+=("$part") ;;
        esac
    done
    local IFS=/
    normalised="$lead${kept[*]}"
}

# Sets located to the absolute, normalised form of a path.
locate() {
    local given=$1
    [[ "$given" == /* ]] || given=$PWD/$given
    normalise "$given"
    located=$normalised
}

locate "$root"
root_path=$located
locate "$tests"
tests_path=$located

# Sets path to a quoted include's path relative to the source root: beside
# the including file when it is there, else from the root (a name that is in
# neither place is taken from the root unless it starts with "./" or "../").
# A path outside the root starts with "..".
resolve() {
    local file_dir=$1 target=$2
    if [ -e "$file_dir/$target" ] ||
        { [ ! -e "$root/$target" ] && [[ "$target" == ./* || "$target" == ../* ]]; }; then
        locate "$file_dir/$target"
        case $located in
            "$root_path"/*) path=${located#"$root_path"/} ;;
            *) path=..$located ;;
        esac
    else
        normalise "$target"
        path=$normalised
    fi
}

# The include and define lines of a file, each as "N:text" with the number
# of its first line: a line that ends in a backslash goes on in the next, as
# the compiler joins them before it reads a directive.
directive_lines() {
    awk '{
        if (!open) start = NR
        text = text $0
        open = sub(/\\$/, "", text)
        if (open) next
        if (text ~ /^[[:space:]]*#[[:space:]]*(include|define)/) print start ":" text
        text = ""
    } END { if (open && text ~ /^[[:space:]]*#[[:space:]]*(include|define)/) print start ":" text }' "$1"
}

# The header an include line names: sets target and quoted (1 for "...",
# 0 for <...>), reading a macro's definition in the file's directive lines
# (file_lines). Fails for a line that includes nothing, and reports a macro
# the file does not define.
read_include() {
    local file=$1 line=$2 text=$3 macro definition
    [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include ]] || return 1
    if [[ "$text" =~ include[[:space:]]*\"([^\"]+)\" ]]; then
        target=${BASH_REMATCH[1]}; quoted=1
    elif [[ "$text" =~ include[[:space:]]*\<([^\>]+)\> ]]; then
        target=${BASH_REMATCH[1]}; quoted=0
    elif [[ "$text" =~ include[[:space:]]*([A-Za-z_][A-Za-z0-9_]*) ]]; then
        macro=${BASH_REMATCH[1]}
        definition=$(grep -E "^[0-9]+:[[:space:]]*#[[:space:]]*define[[:space:]]+$macro[[:space:]]" <<<"$file_lines" | head -n 1)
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
    rank_of "$folder"
    own=$rank
    if [ -z "$own" ]; then
        echo "$file: folder '$folder' is in no layer (add it to LAYERS in scripts/check-layers.sh)"
        status=1
        continue
    fi
    file_lines=$(directive_lines "$file")
    while IFS= read -r hit; do
        line=${hit%%:*}
        text=${hit#*:}
        read_include "$file" "$line" "$text" || continue
        if [ $quoted -eq 1 ]; then
            resolve "${file%/*}" "$target"
        else
            # An angled name is looked up from the source root only; a
            # system header lies in no layer folder and is skipped.
            normalise "$target"
            path=$normalised
            rank_of "${path%%/*}"
            [ -n "$rank" ] || continue
        fi
        to=${path%%/*}
        rank_of "$to"
        theirs=$rank
        if [ -z "$theirs" ]; then
            # A header from outside the tree's folders (none today).
            [[ "$path" == ..* ]] || [ "$own" -eq 0 ] || continue
            echo "$file:$line: includes \"$target\" from outside the source tree"
            status=1
        elif [ "$own" -eq 0 ] || [ "$theirs" -gt "$own" ]; then
            echo "$file:$line: includes \"$target\": $folder may not include $to (layers: tarvendil.h ${LAYERS[*]})"
            status=1
        fi
    done <<<"$file_lines"
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# The tests: the layer of a file is its folder under tests/ or
# tests/support/; a bare name is a header beside the file or a helper of
# tests/support/<layer>/ (of the lowest layer that has one, as only the
# layer's own helpers and those below are on its include path).
declare -A HELPER_RANKS=()
for helper in "$tests"/support/*/*; do
    [ -f "$helper" ] || continue
    layer=${helper%/*}
    rank_of "${layer##*/}"
    [ -n "$rank" ] || continue
    name=${helper##*/}
    if [ -z "${HELPER_RANKS[$name]:-}" ] || [ "$rank" -lt "${HELPER_RANKS[$name]}" ]; then
        HELPER_RANKS[$name]=$rank
    fi
done

# Sets rank to the rank of the layer a found header lies in: a folder of
# the source root, of tests/support/ or of tests/; empty outside them.
located_rank() {
    local inside
    locate "$1"
    rank=
    case $located in
        "$root_path"/*) inside=${located#"$root_path"/} ;;
        "$tests_path"/support/*) inside=${located#"$tests_path"/support/} ;;
        "$tests_path"/*) inside=${located#"$tests_path"/} ;;
        *) return ;;
    esac
    rank_of "${inside%%/*}"
}

if [ -d "$tests" ]; then
    while IFS= read -r file; do
        relative=${file#"$tests"/}
        relative=${relative#support/}
        [[ "$relative" == */* ]] || continue   # testmain.cpp names no layer
        folder=${relative%%/*}
        rank_of "$folder"
        own=$rank
        [ -n "$own" ] || continue              # fuzz, data, scripts
        count=$((count + 1))
        file_lines=$(directive_lines "$file")
        while IFS= read -r hit; do
            line=${hit%%:*}
            text=${hit#*:}
            read_include "$file" "$line" "$text" || continue
            if [ $quoted -eq 1 ] && [ -e "${file%/*}/$target" ]; then
                # Beside the file, or a path from it into another folder.
                located_rank "${file%/*}/$target"
            elif [[ "$target" == */* ]]; then
                normalise "$target"
                rank_of "${normalised%%/*}"
            elif [ "$target" = "tarvendil.h" ]; then
                continue
            else
                rank=${HELPER_RANKS[$target]:-}
            fi
            theirs=$rank
            [ -n "$theirs" ] || continue       # a system or GoogleTest header
            if [ "$theirs" -gt "$own" ]; then
                echo "$file:$line: includes \"$target\": tests of $folder may not include ${LAYERS[$((theirs - 1))]} (layers: ${LAYERS[*]})"
                status=1
            fi
        done <<<"$file_lines"
    done < <(find "$tests" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
fi

if [ $count -eq 0 ]; then
    echo "check-layers: no sources under $root"
    exit 1
fi
[ $status -eq 0 ] && echo "check-layers: $count files, every include points down a layer"
exit $status
