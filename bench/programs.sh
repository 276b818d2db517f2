#!/usr/bin/env bash
# Measures the line-oriented programs side by side with the plain tools that
# do the same work, in one run, and prints the ratios:
#   zeplgout LOGOUT        against dd writing the same 16 bytes in place
#   zepview, exec to its first full frame, against less on the same terminal
#   zepatrib of 10,000 files against ls -la and getfattr -d of the folder
#                          ($ZEPATRIB names another zepatrib to measure)
#   semaphore wait+signal  against POSIX sem_wait+sem_post (bench_semaphore)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" \
  --target zeplgout zepatrib zepview bench_semaphore exec_time first_frame >/dev/null
bin=build/release
# Another build's programs (the one before a change, say) may be measured
# beside this one's: ZEP_COMPARE=/path/to/build/release.
compare=${ZEP_COMPARE:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs run from copies, as installed programs do, like dd and less:
# the linker's own output file starts some 15% slower on this machine than
# the same bytes copied (the page cache holds the two differently).
installed() {
  mkdir -p "$work/$2"
  cp "$1/zeplgout" "$1/zepatrib" "$1/demo/zepview" "$work/$2/"
  echo "$work/$2"
}
bin=$(installed "$bin" bin)
[ -n "$compare" ] && compare=$(installed "$compare" compare)
timers=build/release/bench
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

# Spawn to exit, the commands taking turns; medians of 500 runs each.
lgout=(-- "$bin/zeplgout" LOGOUT)
[ -n "$compare" ] && lgout+=(-- "$compare/zeplgout" LOGOUT)
"$timers/exec_time" 500 -- dd if=/dev/zero of="$logged" bs=16 count=1 seek=2 conv=notrunc \
  status=none "${lgout[@]}"

# Exec to the last byte before the program waits for a key, on a fresh
# 80 x 25 pseudo-terminal of the same type; medians of 100 runs each.
seq -f 'line %g of a plain text file' 1 200 >"$work/lines.txt"
printf '$tHelp$t Some help text.$b[Esc]=Exit$b' >"$work/HELP.HLP"
view=(-- "$bin/zepview" "$work/HELP.HLP")
[ -n "$compare" ] && view+=(-- "$compare/zepview" "$work/HELP.HLP")
TERM=${TERM:-xterm-256color} LANG=C.UTF-8 "$timers/first_frame" 100 100 \
  -- less -Ps'END' "$work/lines.txt" "${view[@]}"

dir="$work/net/sys/MANY"
mkdir -p "$dir"
(cd "$dir" && seq -f 'F%05g.DAT' 1 10000 | xargs touch)
"$bin/zepatrib" 'F:\MANY\F0*.DAT' +a >/dev/null
"$bin/zepatrib" 'F:\MANY\F00*.DAT' +c >/dev/null
cd "$work/net/sys"
# The three listings take turns, and each keeps its best time, so that load
# from elsewhere weighs on none of them more than on the others.
zepatrib=${ZEPATRIB:-$bin/zepatrib}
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

if [ -x "$timers/bench_semaphore" ]; then
  "$timers/bench_semaphore" --benchmark_format=console
fi
