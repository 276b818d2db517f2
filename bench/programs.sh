#!/usr/bin/env bash
# Measures the line-oriented programs side by side with the plain tools that
# do the same work, in one run, and prints the ratios:
#   zeplgout LOGOUT        against dd writing the same 16 bytes in place
#   zepatrib of 10,000 files against ls -la plus getfattr -d of the folder
#   semaphore wait+signal  against POSIX sem_wait+sem_post (bench_semaphore)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target zeplgout zepatrib bench_semaphore >/dev/null
bin=build/release

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZEPNET=$(demo/make-network.sh "$work/net")
logged="$work/net/sys/LOGIN/AUTOLOG/LOGGED"

# Wall time in nanoseconds of running a command N times.
time_runs() {
  local n=$1; shift
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < n; i++)); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $((end - start))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

runs=300
lg=$(time_runs $runs "$bin/zeplgout" LOGOUT)
dd=$(time_runs $runs dd if=/dev/zero of="$logged" bs=16 count=1 seek=2 conv=notrunc status=none)
printf 'zeplgout LOGOUT: %6d us/run, dd: %6d us/run, ratio %s\n' \
  $((lg / runs / 1000)) $((dd / runs / 1000)) "$(ratio "$lg" "$dd")"

dir="$work/net/sys/MANY"
mkdir -p "$dir"
(cd "$dir" && seq -f 'F%05g.DAT' 1 10000 | xargs touch)
"$bin/zepatrib" 'F:\MANY\F0*.DAT' +a >/dev/null
cd "$work/net/sys"
runs=5
at=$(time_runs $runs "$OLDPWD/$bin/zepatrib" 'MANY\*.*')
ls_t=$(time_runs $runs ls -la MANY)
gf=$(time_runs $runs sh -c 'getfattr -d MANY/* >/dev/null 2>&1')
cd "$OLDPWD"
printf 'zepatrib 10,000 files: %6d ms, ls -la: %6d ms, getfattr -d: %6d ms, ratio to both %s\n' \
  $((at / runs / 1000000)) $((ls_t / runs / 1000000)) $((gf / runs / 1000000)) \
  "$(ratio "$at" $((ls_t + gf)))"

if [ -x "$bin/bench/bench_semaphore" ]; then
  "$bin/bench/bench_semaphore" --benchmark_format=console
fi
