#!/usr/bin/env bash
# Lays out the demo network in a temporary folder and checks that its data
# files have the formats the programs read: CR LF text files, catalogue pairs
# with their fields, the item file's FILTER list, extras pairs, diskettes of
# DOS names, 70-byte roster records, the title and defaults files; with
# zepatrib built, that the configuration loads and its drives reach every
# program's folder; with zepcheck built, that the programs' own readers read
# what the files hold. Then it breaks copies of the network one fault at a time
# and makes sure each fault is found, so a check that cannot fail shows.
#   check-network.sh [BUILDDIR]   the build holding zepatrib and demo/zepcheck
#                                 (default: build/release)
set -euo pipefail
declare -A expected   # what the readers must give, by file
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
zepatrib=$build/zepatrib
zepcheck=$build/demo/zepcheck
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

faults=0
fault() {
  faults=$((faults + 1))
  [ -n "${quiet:-}" ] || echo "FAULT: $*"
}

# Byte values of a file, one a line.
bytes() { od -An -v -tu1 "$1" | tr -s ' ' '\n' | sed '/^$/d'; }

# Every line ends with CR LF, and CR stands nowhere else.
check_crlf() {
  local file=$1 bad
  [ -s "$file" ] || return 0
  bad=$(bytes "$file" | awk '
    prev == 13 && $1 != 10 { print "a CR without LF at byte " NR - 1; exit }
    $1 == 10 && prev != 13 { print "an LF without CR at byte " NR; exit }
    { prev = $1 }
    END { if (NR > 0 && prev != 10 && prev != 13) print "no CR LF at the end" }')
  [ -z "$bad" ] || fault "$file: $bad"
}

# Lines of a CR LF text file, without their line ends.
text_lines() { tr -d '\r' < "$1"; }

is_dos_name() { [[ $1 =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]]; }

# The host folder of a program location D:\DIR through the volume table's
# drive letters (P: and X: volume 0, Q: and W: volume 1).
location_folder() {
  case ${1%%:*} in
  P | X) echo "$net/sys${2//\\//}" ;;
  Q | W) echo "$net/vol1${2//\\//}" ;;
  *) return 1 ;;
  esac
}

check_catalogue() {
  local file=$1 id description title rest location dir folder n=0
  [ -f "$file" ] || { fault "$file: missing"; return; }
  check_crlf "$file"
  [ $(($(text_lines "$file" | wc -l) % 2)) -eq 0 ] || fault "$file: an odd number of lines"
  while IFS= read -r id && IFS= read -r description; do
    n=$((n + 1))
    [[ $id =~ ^[A-Z0-9_-]{1,8}$ ]] || fault "$file: entry $n: program ID '$id'"
    [ "${#description}" -le 253 ] || fault "$file: $id: description over 253 characters"
    [[ $description == *^*^* ]] || fault "$file: $id: description without two '^'"
    title=${description:2}
    title=${title%%^*}
    [ "${#title}" -ge 1 ] && [ "${#title}" -le 38 ] || fault "$file: $id: title '$title'"
    rest=${description#*^}
    location=${rest#*^}
    location=${location%%^*}
    [[ $location =~ ^[A-Z]:\\ ]] || { fault "$file: $id: location '$location'"; continue; }
    dir=${location:2}
    [ "${#dir}" -le 36 ] || fault "$file: $id: directory over 36 characters"
    folder=$(location_folder "$location" "$dir") || { fault "$file: $id: drive ${location:0:2} serves no volume"; continue; }
    [ -d "$folder" ] || { fault "$file: $id: no folder $folder"; continue; }
    check_extras "$folder/EXTRAS.ZEP"
    locations+=("$id|$location|$folder")
    expected[$file]+="$id|$title|${location:0:2}|$dir"$'\n'
  done < <(text_lines "$file")
  [ "$n" -gt 0 ] || fault "$file: no entries"
}

check_extras() {
  local file=$1 name count
  [ -f "$file" ] || { fault "$file: missing"; return; }
  check_crlf "$file"
  [ $(($(text_lines "$file" | wc -l) % 2)) -eq 0 ] || fault "$file: an odd number of lines"
  while IFS= read -r name && IFS= read -r count; do
    is_dos_name "$name" || fault "$file: name '$name'"
    [[ $count =~ ^[1-9][0-9]{0,3}$ ]] || fault "$file: $name: count '$count'"
    [ -f "$(dirname "$file")/$name" ] || fault "$file: lists $name, which is not in the folder"
    expected[$file]+="$name=$((10#$count))"$'\n'
  done < <(text_lines "$file")
}

check_item_file() {
  local file=$1 line n=0 marker=0 names=0
  [ -f "$file" ] || { fault "$file: missing"; return; }
  check_crlf "$file"
  while IFS= read -r line; do
    if [ "$marker" -eq 0 ]; then
      [ $((n % 3)) -eq 0 ] && [ "${line^^}" = FILTER ] && marker=1
      n=$((n + 1))
    else
      is_dos_name "$line" || fault "$file: filter name '$line'"
      names=$((names + 1))
      expected[$file]+="$line"$'\n'
    fi
  done < <(text_lines "$file")
  [ "$marker" -eq 1 ] || fault "$file: no FILTER line where a group of three lines begins"
  [ "$names" -gt 0 ] || fault "$file: no names after FILTER"
}

# Every diskette holds plain files with DOS names, diskette 1 of each set the
# program's item file; the server folder holds the "current" release's files
# that an update copies (all but the item file and the filter list).
check_releases() {
  local program set disk name entry folder
  for program in "$net"/releases/*/; do
    program=$(basename "$program")
    folder=
    for entry in "${locations[@]}"; do [ "${entry%%|*}" != "$program" ] || folder=${entry##*|}; done
    [ -n "$folder" ] || fault "releases/$program: not in a catalogue"
    for name in "$net/releases/$program/current"/*/*; do
      name=$(basename "$name")
      [ -z "$folder" ] || [ "$name" = "$program.ITM" ] ||
        grep -qx "$name"$'\r' "$net/sys/PUBLIC/ZEPITEMS.ITM" || [ -f "$folder/$name" ] ||
        fault "releases/$program: current file $name is not installed in $folder"
    done
    for set in current new; do
      [ -f "$net/releases/$program/$set/1/$program.ITM" ] ||
        fault "releases/$program/$set: no $program.ITM on diskette 1"
      for disk in "$net/releases/$program/$set"/*/; do
        [[ $(basename "$disk") =~ ^[1-9][0-9]*$ ]] || fault "$disk: not a diskette number"
        for name in "$disk"*; do
          [ -f "$name" ] && [ ! -L "$name" ] || fault "$name: not a plain file"
          is_dos_name "$(basename "$name")" || fault "$name: not a DOS name"
        done
      done
    done
  done
}

check_class() {
  local folder=$net/sys/CLASSES/$1/$2 stations title size faults_here
  stations=$(od -An -j1 -N1 -tu1 "$net/sys/LOGIN/AUTOLOG/SYSDEFLT.ZEP" | tr -d ' ')
  [ "$(stat -c %s "$net/sys/LOGIN/AUTOLOG/SYSDEFLT.ZEP")" -ge 2 ] && [ "${stations:-0}" -ge 1 ] ||
    fault "SYSDEFLT.ZEP: no number of workstations in byte 1"
  check_crlf "$folder/$2.ITM"
  title=$(head -c 40 "$folder/$2.ITM" | tail -c +3 | tr -d '\r\n')
  [[ $title == *^* ]] || fault "$2.ITM: no '^' ends the title within 40 bytes"
  title=${title%%^*}
  [ "${#title}" -ge 1 ] && [ "${#title}" -le 38 ] || fault "$2.ITM: title '$title'"
  expected[class]="$stations"$'\n'"$title"$'\n'$(od -An -v -tu1 -w70 "$folder/$2.USE" | awk '
    { v = 0; for (i = 66; i <= 68; i++) v = v * 10 + ($i - 48); print ($66 == 32 ? 0 : v) }')$'\n'
  size=$(stat -c %s "$folder/$2.USE")
  [ "$size" -gt 0 ] && [ $((size % 70)) -eq 0 ] || fault "$2.USE: $size bytes, not whole 70-byte records"
  faults_here=$(od -An -v -tu1 -w70 "$folder/$2.USE" | awk -v n="${stations:-0}" '
    function text(from, width,   s, i) { s = ""; for (i = from; i < from + width; i++) s = s sprintf("%c", $(i + 1)); return s }
    NF < 70 { next }
    $69 != 13 || $70 != 10 { print "record " NR ": no CR LF at 68"; next }
    {
      for (i = 1; i <= 68; i++) if ($i == 13 || $i == 10) { print "record " NR ": a line end at byte " i - 1; next }
      if (text(0, 25) ~ /^ +$/) print "record " NR ": no name"
      if (text(26, 10) ~ /^ +$/) print "record " NR ": no login name"
      station = text(65, 3)
      if (station != "   " && (station !~ /^[0-9][0-9][0-9]$/ || station + 0 < 1 || station + 0 > 2 * n))
        print "record " NR ": station \"" station "\" outside 1-" 2 * n
    }')
  [ -z "$faults_here" ] || while IFS= read -r line; do fault "$2.USE: $line"; done <<<"$faults_here"
}

check_configuration() {
  local config=$1 entry id location listing
  # The access check trusts the configuration's groups only from a file and
  # folder that nobody but their owner can write, root being that owner.
  [ -z "$(find "$net" "$config" -maxdepth 0 -perm /022)" ] ||
    fault "$config or its folder: writable by group or others"
  [ "$(id -u)" -ne 0 ] || [ "$(stat -c %u "$net")$(stat -c %u "$config")" = 00 ] ||
    fault "$config or its folder: not owned by root"
  if [ ! -x "$zepatrib" ]; then
    [ -n "${quiet:-}" ] || echo "SKIP: no $zepatrib, so the configuration is not loaded"
    return
  fi
  for entry in "${locations[@]}"; do
    IFS='|' read -r id location _ <<<"$entry"
    listing=$(cd "$net/sys" && ZEPNET=$config "$zepatrib" "$location\\*.*" 2>&1) ||
      { fault "$id: zepatrib '$location\\*.*': $listing"; continue; }
    grep -q '^EXTRAS.ZEP ' <<<"$listing" || fault "$id: zepatrib lists no EXTRAS.ZEP in $location"
  done
}

# read_back WHAT FILE...: what zepcheck's reader gives must be what the file holds.
read_back() {
  local key=$1 got
  shift
  got=$(cd "$net/sys" && ZEPNET=$config "$zepcheck" "$@" 2>&1) || { fault "zepcheck $*: $got"; return; }
  [ "$got" = "$(printf '%s' "${expected[$key]:-}")" ] || fault "zepcheck $*: read back as: $(tr '\n' ';' <<<"$got")"
}

check_with_readers() {
  local entry location folder
  if [ ! -x "$zepcheck" ]; then
    [ -n "${quiet:-}" ] || echo "SKIP: no $zepcheck, so the programs' readers are not run"
    return
  fi
  read_back "$net/sys/PUBLIC/ALLITEMS.ZEP" catalogue 'SYS:\PUBLIC\ALLITEMS.ZEP'
  read_back "$net/sys/PUBLIC/ALLOFFIC.ZEP" catalogue 'SYS:\PUBLIC\ALLOFFIC.ZEP'
  read_back "$net/sys/PUBLIC/ZEPITEMS.ITM" filter 'SYS:\PUBLIC\ZEPITEMS.ITM'
  for entry in "${locations[@]}"; do
    IFS='|' read -r _ location folder <<<"$entry"
    read_back "$folder/EXTRAS.ZEP" extras "$location\EXTRAS.ZEP"
  done
  read_back class class JONES SCI5B
}

# check_network FOLDER CONFIGURATION: the number of faults found.
check_network() {
  net=$1
  config=$2
  faults=0
  locations=()
  expected=()
  check_catalogue "$net/sys/PUBLIC/ALLITEMS.ZEP"
  check_catalogue "$net/sys/PUBLIC/ALLOFFIC.ZEP"
  check_item_file "$net/sys/PUBLIC/ZEPITEMS.ITM"
  check_releases
  check_class JONES SCI5B
  check_configuration "$config"
  check_with_readers
}

config=$("$here/make-network.sh" "$tmp/net")
[ "$config" = "$tmp/net/zepnet.toml" ] && [ -f "$config" ] || { echo "FAULT: make-network.sh printed '$config'"; exit 1; }
check_network "$tmp/net" "$config"
if [ "$faults" -ne 0 ]; then
  echo "check-network: $faults faults in the demo network"
  exit 1
fi
echo "check-network: the demo network is well formed"

# Each break must be found.
breaks=(
  "catalogue with LF line ends|sed -i 's/\r\$//' sys/PUBLIC/ALLITEMS.ZEP"
  "catalogue without its last line|sed -i '\$d' sys/PUBLIC/ALLOFFIC.ZEP"
  "title over 38 characters|sed -i '2s/^01/01A much longer title than the list can show/' sys/PUBLIC/ALLITEMS.ZEP"
  "program folder missing|rm -r vol1/COURSE/GEOTREK"
  "extras file naming a missing file|printf 'GONE.DLL\r\n1\r\n' >> vol1/COURSE/MATHQST/EXTRAS.ZEP"
  "item file without FILTER|sed -i 's/^FILTER/FILTERS/' sys/PUBLIC/ZEPITEMS.ITM"
  "diskette name not DOS|touch releases/MATHQST/new/2/longname.data"
  "current release not installed|rm vol1/COURSE/MATHQST/MQ.OVL"
  "roster one byte short|truncate -s -1 sys/CLASSES/JONES/SCI5B/SCI5B.USE"
  "roster record without CR LF|printf 'xx' | dd of=sys/CLASSES/JONES/SCI5B/SCI5B.USE bs=1 seek=138 conv=notrunc status=none"
  "station above 2N|printf '017' | dd of=sys/CLASSES/JONES/SCI5B/SCI5B.USE bs=1 seek=135 conv=notrunc status=none"
  "defaults file without byte 1|truncate -s 1 sys/LOGIN/AUTOLOG/SYSDEFLT.ZEP"
)
[ ! -x "$zepatrib" ] ||
  breaks+=("configuration that does not load|printf '[drives\\n' >> zepnet.toml"
           "drive W: on the wrong volume|sed -i \"s|^W = .*|W = 'SYS:\\\\\\'|\" zepnet.toml")
missed=0
for entry in "${breaks[@]}"; do
  what=${entry%%|*}
  rm -rf "$tmp/broken"
  cp -a "$tmp/net" "$tmp/broken"
  sed -i "s|$tmp/net|$tmp/broken|g" "$tmp/broken/zepnet.toml"
  (cd "$tmp/broken" && eval "${entry#*|}")
  quiet=1 check_network "$tmp/broken" "$tmp/broken/zepnet.toml"
  if [ "$faults" -eq 0 ]; then
    echo "MISSED: $what"
    missed=$((missed + 1))
  fi
done
if [ "$missed" -ne 0 ]; then
  echo "check-network: $missed of ${#breaks[@]} broken networks passed the check"
  exit 1
fi
echo "check-network: each of ${#breaks[@]} broken networks was refused"
