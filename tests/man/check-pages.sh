#!/usr/bin/env bash
# Renders every manual page with groff and man, a warning counting as a
# failure, and checks that each page names every option, environment
# variable and exit status of its program: those listed below, and those the
# sources show (the variables they read, zepapup's exit codes, the
# configuration's tables and keys), so a new one in the code fails here until
# its page names it.
#   check-pages.sh SOURCE-DIR
set -euo pipefail
src=${1:?usage: check-pages.sh SOURCE-DIR}
cd "$src"
export LC_ALL=C MANWIDTH=200
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

pages=(man/zepapup.1 man/zepalopt.1 man/zepatrib.1 man/zeplgout.1 man/zeplogin.8 man/zepnet.toml.5
       man/zepadm.8 man/zepnet-files.5)
for page in "${pages[@]}"; do
  [ -f "$page" ] || { fail "$page is missing"; continue; }
  warnings=$(groff -man -Tascii -ww -z "$page" 2>&1) || fail "$page: groff failed"
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  warnings=$(man --warnings -l "$page" 2>&1 >/dev/null) || fail "$page: man -l failed"
  [ -z "$warnings" ] || fail "$page: man -l warns: $warnings"
done

# section PAGE HEADING: the rendered text of one section of a page.
section() {
  man -l "man/$1" 2>/dev/null | awk -v heading="$2" '
    /^[A-Z][A-Z ]*$/ { inside = ($0 == heading); next }
    inside { print }'
}

# names PAGE HEADING ITEM...: every item stands as a word of the section.
names() {
  local page=$1 heading=$2 text item pattern
  shift 2
  text=$(section "$page" "$heading")
  [ -n "$text" ] || { fail "$page has no section $heading"; return; }
  for item in "$@"; do
    pattern=$(printf '%s' "$item" | sed 's/[][\\.*^$?+(){}|/]/\\&/g')
    grep -Eq "(^|[^A-Za-z0-9_])$pattern([^A-Za-z0-9_]|$)" <<<"$text" ||
      fail "$page: $heading does not name '$item'"
  done
}

# One date, source and manual in every page's header.
headers=$(for page in "${pages[@]}"; do sed -n 's/^\.TH [^ ]* [0-9] //p' "$page"; done | sort -u)
[ "$(wc -l <<<"$headers")" -eq 1 ] || fail "the pages' headers differ: $headers"
# The user's own configuration counts only with the folders above it safe too.
section zepnet.toml.5 TRUST | tr -s ' \n' ' ' | grep -q 'owned by the user[^;]*every folder above it' ||
  fail "zepnet.toml.5: TRUST does not hold the user's configuration to the folders above it"

# What each program takes and gives back.
names zepapup.1 ARGUMENTS catalogue-dir item-dir help-dir special-file
names zepapup.1 ENVIRONMENT ZEPNET ZEPAPUP_DIR_FILE TERM NO_COLOR
names zepapup.1 "EXIT STATUS" 0 3 16 128
names zepalopt.1 ARGUMENTS request-directory
names zepalopt.1 ENVIRONMENT D C ID ZEPNET TERM NO_COLOR
names zepalopt.1 "EXIT STATUS" 0 3 128
names zepatrib.1 OPTIONS '?' filespec changes + - r h s a c
names zepatrib.1 ENVIRONMENT ZEPNET
names zepatrib.1 "EXIT STATUS" 0 1 3 128
names zeplgout.1 OPTIONS LOGOUT
names zeplgout.1 ENVIRONMENT ZEPNET
names zeplgout.1 "EXIT STATUS" 0 3 128
names zepadm.8 OPTIONS init check catalogue roster status --stations --group --teachers --owner \
  --help-from --office --title --json
names zepadm.8 ENVIRONMENT ZEPNET
names zepadm.8 "EXIT STATUS" 0 1 2 3 128
names zepnet-files.5 FILES ALLITEMS.ZEP ZEPITEMS.ITM EXTRAS.ZEP SYSDEFLT.ZEP LOGGED ZEPSEC.LOG
names zeplogin.8 OPTIONS --boot --check --watch --pam --getty
names zeplogin.8 ENVIRONMENT ZEPNET PAM_TYPE PAM_USER
names zeplogin.8 "EXIT STATUS" 0 1 2 3 128
names zepnet.toml.5 TRUST root user namespace "every folder above it" /tmp
names zepnet.toml.5 ERRORS 3 "unknown key" "must be a table" "duplicate volume name" \
  "given twice" "names unknown volume" "not valid UTF-8 text" "a non-ASCII character" \
  "connection must be a number from 1 to 255" "bell must be true or false" \
  "is a folder of volume" "a value that is not a string, a whole number, true or false"
names zepnet.toml.5 FILES /etc/zep/zepnet.toml

# What the sources show. Variables read from the environment, by any program
# (the host layer is in all four): each in some program page's ENVIRONMENT.
# The update's fault seam is read by test builds only (not in a release).
program_environment=$(for page in zepapup.1 zepalopt.1 zepatrib.1 zeplgout.1 zeplogin.8; do
  section "$page" ENVIRONMENT
done)
variables=$(grep -rhoE 'getenv\("[A-Z_]+"\)|environment_value\(envp, "[A-Z_]+"|_variable = "[A-Z_]+"' \
  --exclude='fault_seam.cpp' host sys ui apup alopt atrib lgout login | grep -oE '"[A-Z_]+"' | tr -d '"' |
  sort -u)
[ -n "$variables" ] || fail "no environment variable found in the sources"
for variable in $variables; do
  grep -Eq "(^|[^A-Za-z0-9_])$variable([^A-Za-z0-9_]|$)" <<<"$program_environment" ||
    fail "the environment variable $variable is in no program page"
done

# zepapup's exit codes, and the fatal one every program has.
codes=$(grep -hoE 'constexpr int (exit_[a-z_]+|fatal_exit_code) = [0-9]+' apup/screens/*.h sys/*.cpp |
  grep -oE '[0-9]+$' | sort -u)
[ -n "$codes" ] || fail "no exit code found in the sources"
names zepapup.1 "EXIT STATUS" $codes

# Every table and key the configuration loader knows.
keys=$(grep -hoE 'only_known_keys\([^{]*\{[^}]*\}' host/config/config.cpp | grep -oE '"[a-z_]+"' | tr -d '"' |
  sort -u)
[ -n "$keys" ] || fail "no configuration key found in the sources"
names zepnet.toml.5 "TABLES AND KEYS" $keys

echo "manual pages: $failures failure(s)"
[ "$failures" -eq 0 ]
