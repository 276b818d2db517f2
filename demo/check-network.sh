#!/usr/bin/env bash
# Lays out the demo network in a temporary folder and checks it with
# zepadm check (the layout zepadm init makes, the catalogues with their
# programs' folders and extras files, the item file, the classes); then
# breaks copies of the network one fault at a time and makes sure each fault
# is found, so a check that cannot fail shows.
#   check-network.sh [BUILDDIR]   the build holding zepadm (default: build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
export ZEPADM=$build/zepadm
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

config=$("$here/make-network.sh" "$tmp/net")
[ "$config" = "$tmp/net/zepnet.toml" ] && [ -f "$config" ] || { echo "FAULT: make-network.sh printed '$config'"; exit 1; }
if ! (cd "$tmp/net/sys" && ZEPNET=$config "$ZEPADM" check); then
  echo "check-network: zepadm check found faults in the demo network"
  exit 1
fi
echo "check-network: the demo network is well formed"

roster=sys/CLASSES/JONES/SCI5B/SCI5B.USE
breaks=(
  "title over 38 characters|sed -i '2s/^01/01A much longer title than the list can show/' sys/PUBLIC/ALLITEMS.ZEP"
  "program folder missing|rm -r vol1/COURSE/GEOTREK"
  "extras file naming a missing file|printf 'GONE.DLL\r\n1\r\n' >> vol1/COURSE/MATHQST/EXTRAS.ZEP"
  "item file without FILTER|sed -i 's/^FILTER/FILTERS/' sys/PUBLIC/ZEPITEMS.ITM"
  "roster one byte short|truncate -s -1 $roster"
  "roster whose records all lack CR LF|for o in \$(seq 68 70 \$(stat -c %s $roster)); do printf 'xx' | dd of=$roster bs=1 seek=\$o conv=notrunc status=none; done"
  "station above 2N|printf '017' | dd of=$roster bs=1 seek=135 conv=notrunc status=none"
  "defaults file without byte 1|truncate -s 1 sys/LOGIN/AUTOLOG/SYSDEFLT.ZEP"
  "state file of part of a record|printf 'x' >> sys/LOGIN/AUTOLOG/LOGGED"
  "semaphore folder open to others|chmod 0777 sys/SYSTEM/SEMAPHOR"
  "help file missing|rm sys/PUBLIC/HELP/ZEPALO3.HLP"
  "programs on a drive that serves no volume|sed -i \"s|^W = .*|W = 'SYS:\\\\\\'|\" zepnet.toml; sed -i 's/W:/R:/' sys/PUBLIC/ALLITEMS.ZEP"
)
missed=0
for entry in "${breaks[@]}"; do
  what=${entry%%|*}
  rm -rf "$tmp/broken"
  cp -a "$tmp/net" "$tmp/broken"
  sed -i "s|$tmp/net|$tmp/broken|g" "$tmp/broken/zepnet.toml"
  (cd "$tmp/broken" && eval "${entry#*|}")
  if (cd "$tmp/broken/sys" && ZEPNET=$tmp/broken/zepnet.toml "$ZEPADM" check >/dev/null); then
    echo "MISSED: $what"
    missed=$((missed + 1))
  fi
done
if [ "$missed" -ne 0 ]; then
  echo "check-network: $missed of ${#breaks[@]} broken networks passed the check"
  exit 1
fi
echo "check-network: each of ${#breaks[@]} broken networks was refused"
