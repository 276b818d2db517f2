#!/usr/bin/env bash
# Runs the commands of docs/server-setup.md as written, on the package
# installed into a scratch folder: the guide's folders /srv/zep and /etc/zep
# moved into it and its groups replaced by this account's (making groups
# takes root). The interactive programs are driven by the tmux tests, so
# their lines are left out, as are groupadd and usermod. Every command must
# succeed, and the server it makes must pass zepadm check.
#   check-guide.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=${1:?usage: check-guide.sh SOURCE-DIR BUILD-DIR}
build=${2:?usage: check-guide.sh SOURCE-DIR BUILD-DIR}
guide=$src/docs/server-setup.md
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/usr" >/dev/null
export PATH=$scratch/usr/bin:$PATH ZEPNET=$scratch/etc/zep/zepnet.toml
group=$(id -gn)

# The blocks of one fence language, their lines as they stand.
blocks() { awk -v lang="$1" '/^```/ { inside = ($0 == "```" lang) ? !inside : 0; next } inside' "$guide"; }

blocks csv >"$scratch/sci5b.csv"
[ -s "$scratch/sci5b.csv" ] || { echo "FAIL: the guide shows no class list"; exit 1; }
failures=0
ran=0
while IFS= read -r line; do
  case $line in
    groupadd* | usermod* | zepapup* | *zepalopt* | cd\ *) continue ;;
  esac
  command=${line//\/srv\/zep/$scratch/srv/zep}
  command=${command//\/etc\/zep/$scratch/etc/zep}
  command=${command//--group zepnet/--group $group}
  command=${command//--teachers teachers/--teachers $group}
  if ! output=$(cd "$scratch" && bash -euo pipefail -c "$command" 2>&1); then
    echo "FAIL: $line"
    echo "$output"
    failures=$((failures + 1))
  fi
  ran=$((ran + 1))
done < <(blocks sh)
[ "$ran" -ge 4 ] || { echo "FAIL: only $ran commands found in the guide"; failures=$((failures + 1)); }
zepadm check >/dev/null || { echo "FAIL: the guide's server does not pass zepadm check"; zepadm check; failures=$((failures + 1)); }
zepadm catalogue list | grep -q MATHQST || { echo "FAIL: the guide's program is not listed"; failures=$((failures + 1)); }
echo "server guide: $ran commands, $failures failure(s)"
[ "$failures" -eq 0 ]
