#!/usr/bin/env bash
# Measures the line-oriented programs side by side with the plain tools that
# do the same work, in one run, and prints the ratios:
#   zeplgout LOGOUT        against dd writing the same 16 bytes in place
#   zepatrib of 10,000 files against ls -la and getfattr -d of the folder
#                          ($ZEPATRIB names another zepatrib to measure)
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
"$bin/zepatrib" 'F:\MANY\F00*.DAT' +c >/dev/null
cd "$work/net/sys"
# The three listings take turns, and each keeps its best time, so that load
# from elsewhere weighs on none of them more than on the others.
zepatrib=${ZEPATRIB:-$OLDPWD/$bin/zepatrib}
rounds=15
at=0 ls_t=0 gf=0
best() { [ "$1" -eq 0 ] || [ "$2" -lt "$1" ] && echo "$2" || echo "$1"; }
for ((r = 0; r < rounds; r++)); do
  at=$(best "$at" "$(time_runs 1 "$zepatrib" 'MANY\*.*')")
  ls_t=$(best "$ls_t" "$(time_runs 1 ls -la MANY)")
  gf=$(best "$gf" "$(time_runs 1 sh -c 'getfattr -d MANY/* >/dev/null 2>&1')")
done
cd "$OLDPWD"
printf 'zepatrib 10,000 files: %6d ms, ls -la: %6d ms, getfattr -d: %6d ms\n' \
  $((at / 1000000)) $((ls_t / 1000000)) $((gf / 1000000))
printf '  zepatrib / ls -la: %s (goal 1.00), zepatrib / getfattr -d: %s (goal 0.70)\n' \
  "$(ratio "$at" "$ls_t")" "$(ratio "$at" "$gf")"

if [ -x "$bin/bench/bench_semaphore" ]; then
  "$bin/bench/bench_semaphore" --benchmark_format=console
fi
