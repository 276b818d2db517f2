#!/usr/bin/env bash
# The plain build the README gives uses CMake's default generator, make,
# which, unlike Ninja, makes no folder for a command's output. Configures the
# tree with make in OUT and builds every file the build generates (the
# compressed changelog and manual pages); the compiled programs are the same
# under any generator and every preset builds them already.
# Usage: plain-make.sh SOURCE-DIR OUT-DIR
set -euo pipefail
src=$1
out=$2
rm -rf "$out"
cmake -S "$src" -B "$out" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DZEP_TESTS=OFF >/dev/null
cmake --build "$out" --target zep_changelog zep_man_pages -- -s
for made in packaging/changelog.gz man/zepapup.1.gz man/zepnet.toml.5.gz; do
  [ -s "$out/$made" ] || { echo "make did not make $made"; exit 1; }
done
rm -rf "$out"
echo "plain make build: generated files made"
