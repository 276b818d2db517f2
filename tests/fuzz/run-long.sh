#!/usr/bin/env bash
# Runs fuzz targets of the fuzz preset (already built) for a given time
# each, as many at once as there are cores, and prints per target the
# executions, their rate (per second of the run and per second of processor
# time, its rate on one core) and the findings. Exits 1 when anything was
# found.
# Usage: run-long.sh SECONDS [TARGET...]   (no target: every target)
# The corpus grows in build/fuzz/corpus/<target>/ from the seeds in
# tests/fuzz/seeds/<target>/; findings (crashing inputs) are kept in
# build/fuzz/findings/<target>/;
# FUZZ_BIN names another folder of targets, FUZZ_JOBS the processes at once,
# FUZZ_WORKERS the processes that fuzz each target together (1 unless set).
# The kept corpus in tests/fuzz/corpus/<target>/ is read with the seeds;
# FUZZ_KEEP_CORPUS=1 merges what the run grew into it, minimised.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -ge 1 ] || { echo "usage: $0 SECONDS [TARGET...]" >&2; exit 2; }
seconds=$1
shift
bin=${FUZZ_BIN:-build/fuzz/tests/fuzz}
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(find "$bin" -maxdepth 1 -name 'fuzz_*' -type f -executable -printf '%f\n' | sort)
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $bin (cmake --build --preset fuzz)" >&2; exit 2; }
jobs=${FUZZ_JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Longest input: what the reader can meet, no more, since longer inputs
# only slow the run down. A path, a key burst: a few hundred bytes; a help
# file is read into 2000 bytes; the line reader's block is 8192 bytes, a
# catalogue holds 400 entries and a request file 2 x 255 slots; a network's
# configuration is a few hundred bytes, and 1 KiB holds every table of it.
max_len() {
  case $1 in
    fuzz_config) echo 1024 ;;
    fuzz_dos_* | fuzz_terminal_keys) echo 512 ;;
    fuzz_message_markup | fuzz_help_file) echo 2048 ;;
    fuzz_line_file | fuzz_catalogue | fuzz_files | fuzz_request | fuzz_request_slot) echo 20000 ;;
    *) echo 4096 ;;
  esac
}

workers=${FUZZ_WORKERS:-1}
bin=$(realpath "$bin")
top=$PWD

run_one() {
  local target=$1 findings=$top/build/fuzz/findings/$1 corpus=$top/build/fuzz/corpus/$1
  mkdir -p "$corpus" "$findings" "$work/$target"
  local seeds=() dir
  for dir in "$top/tests/fuzz/seeds/$target" "$top/tests/fuzz/corpus/$target"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  local parallel=()
  [ "$workers" -gt 1 ] && parallel=(-jobs="$workers" -workers="$workers")
  # The processor time it had: on a busy machine a run gets less than a
  # core, and executions per processor second are its rate on one core.
  # Workers write their logs (fuzz-N.log) into the folder they start in.
  local TIMEFORMAT='%U %S'
  { time (cd "$work/$target" && "$bin/$target" -max_total_time="$seconds" \
    -max_len="$(max_len "$target")" -timeout=10 -print_final_stats=1 "${parallel[@]}" \
    -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$work/$target.log" 2>&1) || true; } \
    2>"$work/$target.cpu"
  if [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ]; then
    local kept=$top/tests/fuzz/corpus/$target merged=$work/$target.merged
    mkdir -p "$merged" "$(dirname "$kept")"
    "$bin/$target" -merge=1 -max_len="$(max_len "$target")" "$merged" "$corpus" \
      ${seeds[@]+"${seeds[@]}"} >"$work/$target.merge.log" 2>&1
    rm -rf "$kept"
    mv "$merged" "$kept"
  fi
}

running=0
for target in "${targets[@]}"; do
  [ -x "$bin/$target" ] || { echo "no target $bin/$target" >&2; exit 2; }
  rm -rf "build/fuzz/findings/$target"
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
total=0
format='%-22s %13s %9s %11s %8s  %s\n'
# shellcheck disable=SC2059 # the format is the table's
printf "$format" target executions exec/s exec/cpu-s cpu-s findings
for target in "${targets[@]}"; do
  # With workers: the sum of their executions and rates, from their own logs
  # (the main log repeats each when it ends).
  mapfile -t logs < <(find "$work/$target" -name 'fuzz-*.log')
  [ ${#logs[@]} -gt 0 ] || logs=("$work/$target.log")
  runs=$(awk '/^stat::number_of_executed_units:/ { n += $2; seen = 1 }
    END { if (seen) print n }' "${logs[@]}")
  rate=$(awk '/^stat::average_exec_per_sec:/ { n += $2; seen = 1 }
    END { if (seen) print n }' "${logs[@]}")
  cpu=$(awk '{ printf "%.1f", $1 + $2 }' "$work/$target.cpu" 2>/dev/null)
  per_cpu=$(awk -v n="${runs:-0}" -v t="${cpu:-0}" 'BEGIN { if (t > 0) printf "%.0f", n / t; else print "?" }')
  mapfile -t found < <(find "build/fuzz/findings/$target" -type f 2>/dev/null)
  if [ ${#found[@]} -gt 0 ] || [ -z "$runs" ]; then
    status=1
    # shellcheck disable=SC2059
    printf "$format" "$target" "${runs:-?}" "${rate:-?}" "$per_cpu" "${cpu:-?}" "${found[*]:-no statistics}"
    grep -hE '^(==[0-9]+==ERROR|SUMMARY|    #[0-9]+ )' "${logs[@]}" | head -30 ||
      tail -20 "$work/$target.log"
  else
    # shellcheck disable=SC2059
    printf "$format" "$target" "$runs" "$rate" "$per_cpu" "$cpu" none
  fi
  total=$((total + ${runs:-0}))
done
echo "total executions: $total"
exit "$status"
