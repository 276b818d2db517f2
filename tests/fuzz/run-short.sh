#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan, UBSan) and runs every fuzz
# target for a bounded short time. Usage: run-short.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target \
  fuzz_read_line fuzz_catalogue fuzz_item_filter fuzz_extras fuzz_autolog
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in fuzz_read_line fuzz_catalogue fuzz_item_filter fuzz_extras fuzz_autolog; do
  echo "== $target (${seconds} s)"
  mkdir -p "$work/$target"
  build/fuzz/tests/fuzz/$target -max_total_time="$seconds" -max_len=70000 \
    -print_final_stats=0 "$work/$target" 2>"$work/$target.log" || {
    tail -50 "$work/$target.log"
    echo "$target failed"
    exit 1
  }
  tail -1 "$work/$target.log"
done
