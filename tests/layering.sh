#!/usr/bin/env bash
# Checks the layering by the includes: every folder includes only itself and
# the layers below it, and only host/ includes operating-system or library
# headers of the machine (POSIX, curses, the TOML reader).
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

allowed() {
    case "$1" in
    host) echo "host" ;;
    sys) echo "sys host" ;;
    ui) echo "ui sys host" ;;
    atrib | lgout) echo "$1 sys host" ;;
    apup/data | alopt/data) echo "$1 sys host" ;;
    apup/update) echo "apup/update apup/data sys host" ;;
    alopt/assign) echo "alopt/assign alopt/data sys host" ;;
    apup/screens) echo "apup/screens apup/update apup/data ui sys host" ;;
    alopt/screens) echo "alopt/screens alopt/assign alopt/data ui sys host" ;;
    apup) echo "apup/screens apup/update apup/data ui sys host" ;;
    alopt) echo "alopt/screens alopt/assign alopt/data ui sys host" ;;
    esac
}

machine_headers='^#include <(unistd|fcntl|dirent|termios|signal|poll|curses|ncurses|ncursesw/.*|toml\+\+/.*|sys/.*|linux/.*|pwd|grp)\.?h?>'
faults=0
for file in $(find host sys ui atrib lgout apup alopt -name '*.cpp' -o -name '*.h' | sort); do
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
    if [ "$folder" != host ] && grep -En "$machine_headers" "$file" >/dev/null; then
        echo "$file: only host/ reaches the machine: $(grep -En "$machine_headers" "$file" | head -1)"
        faults=$((faults + 1))
    fi
done
if [ $faults -ne 0 ]; then
    echo "layering: $faults faults"
    exit 1
fi
echo "layering: every include runs downward"
