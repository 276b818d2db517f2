#!/usr/bin/env bash
# demo/insert-diskette handing in a release's diskettes: what it says fits
# the 44-column pane demo/run opens beside zepapup (a host path on a line of
# its own may run longer), and it says what to answer to zepapup's "More
# program diskettes ?" before F10: Y within a release, N when the "current"
# diskettes are done.
#   demo_diskette.sh SOURCE-DIR
set -euo pipefail
src=${1:?usage: demo_diskette.sh SOURCE-DIR}
net=$(mktemp -d)
trap 'rm -rf "$net"' EXIT
mkdir -p "$net/floppy"
for d in current/1 current/2 new/1 new/2; do
  mkdir -p "$net/releases/MATHQST/$d"
  echo "$d" >"$net/releases/MATHQST/$d/FILE${d##*/}.DAT"
done
# The Enter typed at each prompt ends its line on a terminal.
out=$(printf '\n\n\n\n' | ZEPDEMO_NET=$net "$src/demo/insert-diskette" MATHQST |
  sed 's/\( of [0-9]*: \)/\1\n/')
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
while IFS= read -r line; do
  [[ $line == "  /"* ]] && continue
  [ "${#line}" -le 44 ] || fail "wider than the pane: '$line'"
done <<<"$out"
flat=$(tr '\n' ' ' <<<"$out")
grep -q '"current" diskette 2 of 2: [^?]*Y to "More program diskettes ?", then F10' <<<"$flat" ||
  fail "no Y before F10 for a second diskette: $out"
grep -q '"new" diskette 1 of 2: [^?]*N to "More program diskettes ?"[^?]*then F10' <<<"$flat" ||
  fail "no N before F10 for the first new diskette: $out"
echo "demo diskettes: $failures failure(s)"
[ "$failures" -eq 0 ]
