#!/usr/bin/env bash
# Builds the Debian package from the tree, checks it with lintian, installs
# it with dpkg on this machine, runs each program's smallest job from
# /usr/bin, then removes and purges it and checks that nothing of it is left.
# Needs root; exits 77 (skipped) with the reason when it cannot run.
#   check-package.sh [SOURCE-DIR]
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
build=$src/build/package
skip() {
  echo "package test skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-deb dpkg-shlibdeps lintian cpack man; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tests/install-deps installs it)"
done
if dpkg-query -W -f='${Status}' zepnet 2>/dev/null | grep -q "install ok installed"; then
  skip "a zepnet package is installed already; this test would replace and purge it"
fi

# dpkg_keeps PATH: whether this machine's dpkg installs PATH (slim images
# leave out manual pages and documentation with path-exclude; the last rule
# that matches decides).
dpkg_keeps() {
  local path=$1 rule glob kept=true
  while read -r rule glob; do
    case $rule in
    path-exclude) [[ $path == $glob ]] && kept=false ;;
    path-include) [[ $path == $glob ]] && kept=true ;;
    esac
  done < <(cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null |
    sed -n 's/^\(path-[a-z]*\)[= ][[:space:]]*/\1 /p')
  $kept
}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d)
installed=false
clean_up() {
  if $installed; then dpkg --purge zepnet >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap clean_up EXIT

echo "-- building the package"
# Debian's hardening flags; the runtime linked as shared libraries, so that
# their security updates reach the programs and dpkg-shlibdeps names them.
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DZEP_TESTS=OFF -DZEP_BENCH=OFF -DZEP_STATIC_RUNTIME=OFF >/dev/null
cmake --build "$build" -j 4 >/dev/null
rm -f "$build"/zepnet_*.deb
(cd "$build" && cpack -G DEB >/dev/null 2>&1) || { echo "FAIL: cpack failed"; exit 1; }
debs=("$build"/zepnet_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single package"; exit 1; }
deb=${debs[0]}
echo "   $(basename "$deb")"

echo "-- lintian"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v '^running with root privileges' <<<"$report" || true
[ "$status" -eq 0 ] || fail "lintian reports an error"

echo "-- what the package holds"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\.||')
for path in /usr/bin/zepapup /usr/bin/zepalopt /usr/bin/zepatrib /usr/bin/zeplgout /usr/bin/zeplogin \
  /usr/share/man/man8/zeplogin.8.gz /usr/lib/systemd/system/zeplogin.service \
  /usr/lib/systemd/system/zeplogin-watch.service \
  /usr/share/doc/zepnet/examples/greetd.service.d/zeplogin.conf \
  "/usr/share/doc/zepnet/examples/getty@tty1.service.d/zeplogin.conf" \
  /usr/share/doc/zepnet/examples/pam/zeplogin-session \
  /usr/bin/zepadm /usr/share/man/man8/zepadm.8.gz /usr/share/man/man5/zepnet-files.5.gz \
  /usr/share/man/man1/zepapup.1.gz /usr/share/man/man1/zepalopt.1.gz \
  /usr/share/man/man1/zepatrib.1.gz /usr/share/man/man1/zeplgout.1.gz \
  /usr/share/man/man5/zepnet.toml.5.gz /usr/share/doc/zepnet/zepnet.toml.example \
  /usr/share/doc/zepnet/copyright /usr/share/doc/zepnet/changelog.gz \
  /usr/share/doc/zepnet/README.Debian; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done
for help in "$src"/share/*.HLP "$src"/share/alopt/*.HLP "$src"/share/alopt/*.hlp; do
  grep -qx "/usr/share/zep/$(basename "$help")" <<<"$contents" ||
    fail "the package lacks the help file $(basename "$help")"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libstdc++6; do
  grep -q "$library" <<<"$depends" || fail "Depends names no $library: $depends"
done

echo "-- installing"
dpkg -i "$deb" >/dev/null
installed=true

# zepatrib lists a folder: C: is the host root, the current directory the
# current one of C:.
# The example configuration serves, so it is known to be well formed.
example=/usr/share/doc/zepnet/zepnet.toml.example
dpkg_keeps "$example" || example=$src/packaging/zepnet.toml.example
mkdir -p "$work/listed"
: >"$work/listed/LETTER.DOC"
listing=$(cd "$work/listed" && ZEPNET=$example /usr/bin/zepatrib '*.*') ||
  fail "zepatrib with the example configuration ended with $?"
grep -q '^LETTER.DOC ' <<<"$listing" || fail "zepatrib did not list LETTER.DOC: $listing"

# zeplgout clears connection 2's record of a network's state file.
mkdir -p "$work/sys/LOGIN/AUTOLOG"
printf 'STATION01-RECORDSTATION02-RECORDSTATION03-RECORD' >"$work/sys/LOGIN/AUTOLOG/LOGGED"
cat >"$work/zepnet.toml" <<TOML
[[volume]]
name = "SYS"
path = "$work/sys"

[workstation]
connection = 2
TOML
ZEPNET=$work/zepnet.toml /usr/bin/zeplgout LOGOUT || fail "zeplgout ended with $?"
actual=$(od -An -c "$work/sys/LOGIN/AUTOLOG/LOGGED")
want=$( { printf 'STATION01-RECORD'; head -c 16 /dev/zero; printf 'STATION03-RECORD'; } | od -An -c)
[ "$actual" = "$want" ] || fail "zeplgout left LOGGED as: $actual"

# zeplogin finds no request on that network and says why; its units are
# installed but not enabled.
status=0
answer=$(ZEPNET=$work/zepnet.toml /usr/bin/zeplogin --check 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "zeplogin --check ended with $status"
grep -q '^no request: no request file ' <<<"$answer" || fail "zeplogin --check said: $answer"
for unit in zeplogin.service zeplogin-watch.service; do
  [ ! -e "/etc/systemd/system/multi-user.target.wants/$unit" ] ||
    fail "installing the package enabled $unit"
done

# zepapup and zepalopt start and stop at a malformed configuration, before
# they take the terminal, with the file, the line and the fault.
printf '[workstation]\nconection = 2\n' >"$work/bad.toml"
for program in zepapup zepalopt; do
  status=0
  message=$(ZEPNET=$work/bad.toml /usr/bin/$program </dev/null 2>&1) || status=$?
  [ "$status" -eq 3 ] || fail "$program ended with $status at a malformed configuration"
  grep -q "bad.toml:2: unknown key 'conection' in \[workstation\]" <<<"$message" ||
    fail "$program did not name the fault: $message"
done

# man finds the pages (where this machine's dpkg installs them).
for page in zepapup.1 zepalopt.1 zepatrib.1 zeplgout.1 zeplogin.8 zepnet.toml.5 zepadm.8 zepnet-files.5; do
  dpkg_keeps "/usr/share/man/man${page##*.}/$page.gz" || continue
  man -w "${page%.*}" >/dev/null 2>&1 || fail "man finds no page ${page%.*}"
done

echo "-- removing and purging"
dpkg --remove zepnet >/dev/null
for program in zepapup zepalopt zepatrib zeplgout zeplogin zepadm; do
  [ ! -e "/usr/bin/$program" ] || fail "/usr/bin/$program is left after the removal"
done
# Without conffiles the removal leaves nothing to purge, and dpkg says so.
dpkg --purge zepnet 2>&1 | grep -v "isn't installed" || true
installed=false
if dpkg-query -W -f='${Status}' zepnet 2>/dev/null | grep -q "installed"; then
  fail "dpkg still lists zepnet: $(dpkg-query -W -f='${Status}' zepnet)"
fi
# Every file of the package and its own folders are gone; the shared
# folders (/usr/bin, /usr/share/man/man1 ...) stay.
while IFS= read -r path; do
  case $path in
  */) [ "${path%/}" != /usr/share/zep ] && [ "${path%/}" != /usr/share/doc/zepnet ] && continue ;;
  esac
  [ ! -e "${path%/}" ] || fail "${path%/} is left after the purge"
done <<<"$contents"

echo "package test: $failures failure(s)"
[ "$failures" -eq 0 ]
