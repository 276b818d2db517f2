#!/usr/bin/env bash
# Time from start to the first full screen: zepapup (its first screen, the
# "Please Wait ..." box, and its menu, which follows the box's 50-tick
# minimum) against `less` of the catalogue, each in an 80 x 25 tmux pane,
# polled every 5 ms. Prints the median of RUNS starts of each.
#
#   bench/zepapup_first_screen.sh [BUILD-DIR] [RUNS]
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
zepapup=$(realpath "$build/zepapup")
root=$(mktemp -d)
socket="zepbench-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$root"' EXIT

mkdir -p "$root/sys/CAT" "$root/vol1" "$root/floppy"
for i in $(seq 1 400); do
    printf 'PROG%d\r\n  Courseware program number %d^grade 1-6^W:\\APPS\\PROG%d\r\n' "$i" "$i" "$i"
done >"$root/sys/CAT/ALLITEMS.ZEP"
printf 'FILTER\r\n' >"$root/sys/CAT/ZEPITEMS.ITM"
cat >"$root/zepnet.toml" <<TOML
[[volume]]
name = "SYS"
path = "$root/sys"
[[volume]]
name = "VOL1"
path = "$root/vol1"
[drives]
W = 'VOL1:\'
A = "$root/floppy"
[workstation]
connection = 1
[bindery]
supervisor = "$(id -un | tr a-z A-Z)"
TOML

now_ms() { date +%s%3N; }

# Milliseconds from starting `command` until `text` is on the pane.
time_to() {
    local text=$1 command=$2 start
    tmux -L "$socket" kill-server 2>/dev/null || true
    start=$(now_ms)
    tmux -L "$socket" -f /dev/null new-session -d -s b -x 80 -y 25 "$command; sleep 30"
    until tmux -L "$socket" capture-pane -p -t b 2>/dev/null | grep -qF "$text"; do sleep 0.005; done
    echo $(($(now_ms) - start))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

run_zepapup="env LANG=C.UTF-8 ZEPNET=$root/zepnet.toml $zepapup 'SYS:\\CAT' 'SYS:\\CAT' 'SYS:\\CAT'"
first=$(for _ in $(seq "$runs"); do time_to "Please Wait" "$run_zepapup"; done | median)
menu=$(for _ in $(seq "$runs"); do time_to "Identify Program Type" "$run_zepapup"; done | median)
less_ms=$(for _ in $(seq "$runs"); do time_to "PROG1" "env LANG=C.UTF-8 less $root/sys/CAT/ALLITEMS.ZEP"; done | median)
echo "zepapup first screen: ${first} ms; menu (after the 50-tick box): ${menu} ms"
echo "less of the catalogue: ${less_ms} ms"
awk -v a="$first" -v b="$less_ms" 'BEGIN {printf "ratio zepapup/less (first screen): %.2f\n", a / b}'
