#!/usr/bin/env bash
# Checks the help files: every one the programs ask for is in share/ (names
# match without regard to case, as on the server), each fits the 2000 bytes
# the programs read and has its title and legend, and a network laid out by
# demo/make-network.sh holds them all in SYS:\PUBLIC\HELP.
#   check-help-files.sh SOURCE-DIR
set -euo pipefail
src=${1:?usage: check-help-files.sh SOURCE-DIR}
cd "$src"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

shipped=(share/*.HLP share/alopt/*.HLP share/alopt/*.hlp)
asked=$(grep -rhoE '"[A-Za-z0-9_]+\.(HLP|hlp)"' apup alopt | tr -d '"' | sort -u)
[ -n "$asked" ] || fail "the sources ask for no help file"
for name in $asked; do
  found=false
  for file in "${shipped[@]}"; do
    [ "${name^^}" = "$(basename "${file^^}")" ] && found=true
  done
  $found || fail "no help file $name in share/"
done

for file in "${shipped[@]}"; do
  size=$(stat -c %s "$file")
  [ "$size" -le 2000 ] || fail "$file holds $size bytes; the programs read 2000"
  text=$(cat "$file")
  [[ $text == '$t'*'$t'* ]] || fail "$file does not begin with a title (\$t...\$t)"
  [[ $text == *'$b'*'$b' ]] || fail "$file does not end with a legend (\$b...\$b)"
done

net=$(mktemp -d)
trap 'rm -rf "$net"' EXIT
demo/make-network.sh "$net/network" >/dev/null
for file in "${shipped[@]}"; do
  cmp -s "$file" "$net/network/sys/PUBLIC/HELP/$(basename "$file")" ||
    fail "make-network.sh did not put $(basename "$file") in SYS:\\PUBLIC\\HELP"
done

echo "help files: $failures failure(s)"
[ "$failures" -eq 0 ]
