#!/usr/bin/env bash
# Holds the README, docs/ and the manual pages to what they claim where a
# script can tell: the two commands, the links, the package build's options,
# the example configuration, the security log's mode, zeplgout's exit codes,
# and zepatrib's examples, run on a small network.
#   check-docs.sh SOURCE-DIR ZEPATRIB WORK-DIR
set -euo pipefail
src=${1:?usage: check-docs.sh SOURCE-DIR ZEPATRIB WORK-DIR}
zepatrib=$(realpath "${2:?}")
work=$(realpath -m "${3:?}")
cd "$src"
export LC_ALL=C MANWIDTH=200
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The front page's two commands, exactly.
grep -qx 'demo/run     # build, then run the programs on a bundled demo network' README.md ||
  fail "README.md lacks the demo/run line"
grep -qx 'tests/run    # build, then run every test (debug and sanitizer builds, short fuzz runs)' README.md ||
  fail "README.md lacks the tests/run line"

# Every relative link names a file of the tree.
for doc in README.md docs/*.md; do
  for link in $(grep -oE '\]\([^)#:]+\)' "$doc" | sed 's/^](//; s/)$//'); do
    target=$(realpath -m --relative-to=. "$(dirname "$doc")/$link")
    [ -e "$target" ] || fail "$doc links to $link, which is missing"
  done
done

# The README builds the package with every option the package check uses,
# Debian's hardening flags among them.
options=$(grep -oE -- '-D[A-Z_]+=[^ ]*' tests/package/check-package.sh | sed 's/=.*//' | sort -u)
[ -n "$options" ] || fail "no cmake option found in check-package.sh"
for option in $options; do
  grep -q -- "$option=" README.md || fail "README.md builds the package without $option"
done
grep -q 'dpkg-buildflags --get LDFLAGS' README.md || fail "README.md's package build lacks Debian's LDFLAGS"

# The documented example configuration is the packaged one, it loads, and
# it maps a drive for volume 0 (P: or X:) and volume 1 (Q: or W:), as
# zepapup's catalogue locations need.
example=packaging/zepnet.toml.example
documented=$(awk '/^```toml$/ { n++; inside = (n == 1); next } /^```$/ { inside = 0 } inside' docs/classroom-network.md)
[ "$documented" = "$(sed -n '/^# Volumes/,$p' "$example")" ] ||
  fail "docs/classroom-network.md's example configuration is not $example"
mkdir -p "$work"
ZEPNET=$src/$example "$zepatrib" '?' >/dev/null 2>"$work/err" || fail "$example does not load: $(cat "$work/err")"
grep -Eq "^[PX] = 'SYS:\\\\'" "$example" || fail "$example maps neither P: nor X: to volume 0"
grep -Eq "^[QW] = 'VOL1:\\\\'" "$example" || fail "$example maps neither Q: nor W: to volume 1"

# The security log's mode: one, wherever it is given.
modes=$(cat docs/security.md man/zepapup.1 | tr '\n' ' ' | grep -oE 'ZEPSEC[^.]*\.[^.]*\.[^.]*mode 0[0-7]{3}' |
  grep -oE 'mode 0[0-7]{3}' | sort -u)
[ "$modes" = "mode 0666" ] || fail "the security log's mode is given as: ${modes:-nothing}"

# zeplgout ends with 3 on a fatal error: nothing may say it always ends with 0.
if grep -rniE 'always (ends|exits)? ?with exit code 0|^always,' README.md docs man/zeplgout.1; then
  fail "zeplgout is said to always end with exit code 0"
fi

# zepatrib's examples, in its page and in docs/programs.md, on a network
# whose F: holds what they name, folders included.
net=$work/network
rm -rf "$net"
mkdir -p "$net/sys/APPS/WORDPROC" "$net/sys/SUB" "$net/b/mydir"
for f in sys/example.doc sys/REPORT.DOC sys/WP.EXE sys/APPS/WORDPROC/WP.EXE b/mydir/NOTES.TXT; do
  echo x >"$net/$f"
done
cat >"$net/zepnet.toml" <<TOML
[[volume]]
name = "SYS"
path = "$net/sys"

[drives]
F = 'SYS:\\'
B = "$net/b"
TOML
examples=$(man -l man/zepatrib.1 2>/dev/null |
  awk '/^[A-Z][A-Z ]*$/ { inside = ($0 == "EXAMPLES"); next } inside && /^ *zepatrib / { sub(/^ */, ""); print }')
examples+=$'\n'$(grep -A2 '^Examples: ' docs/programs.md | tr '\n' ' ' | grep -oE '`zepatrib [^`]*`' | tr -d '`')
[ "$(grep -c zepatrib <<<"$examples")" -ge 6 ] || fail "zepatrib's examples were not found: $examples"
while IFS= read -r line; do
  [ -n "$line" ] || continue
  eval "words=($line)"
  (cd "$net/sys" && ZEPNET=$net/zepnet.toml "$zepatrib" "${words[@]:1}" >"$work/out") ||
    fail "the example '$line' fails: $(cat "$work/out")"
done <<<"$examples"
rm -rf "$work"

echo "documentation: $failures failure(s)"
[ "$failures" -eq 0 ]
