#!/usr/bin/env bash
# Checks the layering by the includes: every folder includes only itself and
# the layers below it, as the build declares them in its layer table, and only
# host/ includes operating-system or library headers of the machine (POSIX,
# curses, the TOML reader).
#   tests/layering.sh [SOURCE-DIR] [LAYER-TABLE]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

table=${2:-build/debug/layers.txt}
[ -r "$table" ] || { echo "layering: no layer table $table (the build writes it)"; exit 1; }
# The table's lines: a folder, then every folder its files may include.
allowed() {
    awk -v folder="$1" '$1 == folder { print; exit }' "$table"
}

machine_headers='^#include <(unistd|fcntl|dirent|termios|signal|poll|curses|ncurses|ncursesw/.*|toml\+\+/.*|sys/.*|linux/.*|pwd|grp)\.?h?>'
faults=0
tops=$(awk '{ split($1, part, "/"); print part[1] }' "$table" | sort -u)
for file in $(find $tops -name '*.cpp' -o -name '*.h' | sort); do
    folder=$(dirname "$file")
    allow=$(allowed "$folder")
    if [ -z "$allow" ]; then
        echo "$file: folder $folder has no place in the layering"
        faults=$((faults + 1))
        continue
    fi
    while IFS= read -r line; do
        target=$(sed -n 's/^#include "\(.*\)\/[^/]*"$/\1/p' <<<"$line")
        [ -n "$target" ] || continue
        ok=0
        for a in $allow; do [ "$target" = "$a" ] && ok=1; done
        if [ $ok -eq 0 ]; then
            echo "$file: includes $target ($line), above or beside its layer"
            faults=$((faults + 1))
        fi
    done < <(grep -E '^#include "' "$file")
    if [[ "$folder" != host/* ]] && grep -En "$machine_headers" "$file" >/dev/null; then
        echo "$file: only host/ reaches the machine: $(grep -En "$machine_headers" "$file" | head -1)"
        faults=$((faults + 1))
    fi
done
if [ $faults -ne 0 ]; then
    echo "layering: $faults faults"
    exit 1
fi
echo "layering: every include runs downward"
