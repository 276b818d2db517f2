#!/usr/bin/env bash
# The plain build the README gives uses CMake's default generator, make,
# which, unlike Ninja, makes no folder for a command's output. Configures the
# tree with make in OUT and builds every file the build generates (the
# compressed changelog and manual pages) and the two command-line programs of
# a release build, which must load the C library as a shared library: a
# statically linked glibc looks users up only through the NSS modules of the
# glibc it was built with, and the linker says so. Its install carries no
# notes for Debian's package.
# Usage: plain-make.sh SOURCE-DIR OUT-DIR
set -euo pipefail
src=$1
out=$2
rm -rf "$out"
cmake -S "$src" -B "$out" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DZEP_TESTS=OFF >/dev/null
log=$out/build.log
cmake --build "$out" -j4 --target zep_changelog zep_man_pages zeplgout zepatrib -- -s >"$log" 2>&1 ||
  { cat "$log"; exit 1; }
for made in packaging/changelog.gz man/zepapup.1.gz man/zepnet.toml.5.gz; do
  [ -s "$out/$made" ] || { echo "make did not make $made"; exit 1; }
done
for program in zeplgout zepatrib; do
  readelf -l "$out/$program" | grep -q 'program interpreter' ||
    { echo "$program is linked statically"; exit 1; }
done
if grep -i 'statically linked' "$log"; then exit 1; fi
# A plain install (into /usr/local) carries no notes for Debian's package.
if grep -q 'README\.Debian' "$out/cmake_install.cmake"; then
  echo "a plain install puts README.Debian into $(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$out/CMakeCache.txt")/share/doc"
  exit 1
fi
rm -rf "$out"
echo "plain make build: generated files made, programs load glibc shared"
