#!/usr/bin/env bash
# Lays out a demo network in the folder given and prints the path of its
# configuration:
#   sys/     volume SYS (drives F:, P:, X:): the automatic-login folder with
#            the state file, the defaults file (8 workstations) and the
#            request folder; the program catalogues and the item file in
#            PUBLIC, the programs' help files in PUBLIC/HELP; office applications in OFFICE; a class in CLASSES
#   vol1/    volume VOL1 (drives W:, Q:): courseware in COURSE
#   floppy/  the diskette drive A:, empty ("no diskette in the drive")
#   releases/<program ID>/{current,new}/<n>/  the diskettes of two releases,
#            which demo/insert-diskette puts into drive A:
# Text data files end their lines with CR LF; roster records are 70 bytes.
# Volume SYS is laid out by zepadm init (found through $ZEPADM, else in
# build/release or build/debug), the demo's programs, classes and state
# added to it.
# The user who runs it, and ROOT, are put in the server group ADMIN; the
# configuration and its folder are left writable by their owner alone, so the
# group counts for root, and for the user who owns the network.
set -euo pipefail
net=${1:?usage: make-network.sh FOLDER}
case $net in
*"'"* | *$'\n'*) echo "make-network.sh: the folder's path may not hold a quote or a line end" >&2; exit 2 ;;
esac
mkdir -p "$net"
net=$(cd "$net" && pwd)
if [ -n "$(ls -A "$net")" ]; then
  # Only a folder that holds an earlier demo network is cleared.
  if [ ! -f "$net/zepnet.toml" ]; then
    echo "make-network.sh: $net is not empty and holds no demo network" >&2
    exit 2
  fi
  rm -rf "${net:?}/sys" "${net:?}/vol1" "${net:?}/floppy" "${net:?}/releases" "${net:?}/zepnet.toml"
fi

sys=$net/sys
vol1=$net/vol1
repo=$(cd "$(dirname "$0")/.." && pwd)
zepadm=${ZEPADM:-}
for candidate in "$repo/build/release/zepadm" "$repo/build/debug/zepadm"; do
  [ -n "$zepadm" ] || [ ! -x "$candidate" ] || zepadm=$candidate
done
[ -n "$zepadm" ] || { echo "make-network.sh: no zepadm built (set ZEPADM)" >&2; exit 2; }
stations=8
ZEPNET=/nonexistent/zepnet.toml "$zepadm" init "$sys" --stations "$stations" --help-from "$repo/share" >/dev/null
mkdir -p "$sys/APPS/WORDPROC" "$vol1" "$net/floppy" "$net/releases"

# lines FILE LINE...: writes the lines, each ended by CR LF.
lines() {
  local file=$1
  shift
  : > "$file"
  [ $# -eq 0 ] || printf '%s\r\n' "$@" > "$file"
}

# ---- Automatic-login folder ----------------------------------------------------

# LOGGED: one 16-byte record per connection; connections 1-8 logged in.
: > "$sys/LOGIN/AUTOLOG/LOGGED"
for n in 1 2 3 4 5 6 7 8; do
  printf 'STATION%02d-LOGIN\n' "$n" >> "$sys/LOGIN/AUTOLOG/LOGGED"
done


printf 'word processor\r\n' > "$sys/APPS/WORDPROC/WP.EXE"
printf 'settings\r\n' > "$sys/APPS/WORDPROC/WP.CFG"
printf 'read me\r\n' > "$sys/APPS/WORDPROC/README"

# ---- Installed programs ------------------------------------------------------------

# program_file FOLDER NAME VERSION DATE: a file of a program release, its
# contents naming the file and the release, dated as the release.
program_file() {
  local folder=$1 name=$2 version=$3 date=$4
  printf '%s, release %s\r\n' "$name" "$version" > "$folder/$name"
  touch -d "$date" "$folder/$name"
}

# installed FOLDER VERSION DATE NAME...: the files of an installed release.
installed() {
  local folder=$1 version=$2 date=$3
  shift 3
  mkdir -p "$folder"
  for name in "$@"; do program_file "$folder" "$name" "$version" "$date"; done
}

# diskette PROGRAM SET NUMBER VERSION DATE NAME...: one diskette of a release.
diskette() {
  local folder=$net/releases/$1/$2/$3 version=$4 date=$5
  shift 5
  mkdir -p "$folder"
  for name in "$@"; do program_file "$folder" "$name" "$version" "$date"; done
}

# item_file FOLDER PROGRAM TITLE DATE: a program's own item file on its
# diskettes.
item_file() {
  lines "$1/$2.ITM" "$2" "$3" "FILES"
  touch -d "$4" "$1/$2.ITM"
}

old='2024-08-19 10:00:00'
new='2026-11-16 09:30:00'
school='2023-09-04 08:00:00'

# Math Quest on VOL1 (drive W:): installed from release 2.0 into a folder that
# already held the character set (kept for another program) and the sound
# driver (kept twice); SCORES.DAT is the classes' own data, on no diskette.
mq=$vol1/COURSE/MATHQST
installed "$mq" 2.0 "$old" MQ.EXE MQ.OVL LEVELS.DAT FRACTION.DAT README.TXT
installed "$mq" shared "$school" CHARSET.FNT SOUND.DRV
printf 'class scores\r\n' > "$mq/SCORES.DAT"
touch -d '2026-12-18 15:40:00' "$mq/SCORES.DAT"
lines "$mq/EXTRAS.ZEP" SOUND.DRV 2 CHARSET.FNT 1
diskette MATHQST current 1 2.0 "$old" MQ.EXE MQ.OVL INSTALL.EXE SOUND.DRV
diskette MATHQST current 2 2.0 "$old" LEVELS.DAT FRACTION.DAT CHARSET.FNT README.TXT
diskette MATHQST new 1 2.1 "$new" MQ.EXE MQ.OVL INSTALL.EXE
diskette MATHQST new 2 2.1 "$new" LEVELS.DAT DECIMALS.DAT CHARSET.FNT README.TXT
item_file "$net/releases/MATHQST/current/1" MATHQST "Math Quest 2.0" "$old"
item_file "$net/releases/MATHQST/new/1" MATHQST "Math Quest 2.1" "$new"

installed "$vol1/COURSE/WORDWIZ" 3.2 "$old" WW.EXE WORDS.DAT
lines "$vol1/COURSE/WORDWIZ/EXTRAS.ZEP"
installed "$vol1/COURSE/GEOTREK" 1.4 "$old" GEOTREK.EXE MAPS.DAT FLAGS.PCX
lines "$vol1/COURSE/GEOTREK/EXTRAS.ZEP" FLAGS.PCX 1
installed "$sys/COURSE/TYPEPAL" 5.0 "$old" TYPEPAL.EXE DRILLS.DAT
lines "$sys/COURSE/TYPEPAL/EXTRAS.ZEP"

# Quill on SYS (drive P:): its release 4.1 carries REINST.BAT, the special
# re-installation file the demo names, so that update ends with exit code 16.
qw=$sys/OFFICE/QUILLWP
installed "$qw" 4.0 "$old" QW.EXE QW.HLP DICT.DAT
printf 'school letter style\r\n' > "$qw/NORMAL.STY"
lines "$qw/EXTRAS.ZEP"
diskette QUILLWP current 1 4.0 "$old" QW.EXE QW.HLP DICT.DAT
diskette QUILLWP new 1 4.1 "$new" QW.EXE QW.HLP INSTALL.EXE
diskette QUILLWP new 2 4.1 "$new" DICT.DAT THESAUR.DAT REINST.BAT
item_file "$net/releases/QUILLWP/current/1" QUILLWP "Quill Word Processor 4.0" "$old"
item_file "$net/releases/QUILLWP/new/1" QUILLWP "Quill Word Processor 4.1" "$new"

installed "$sys/OFFICE/LEDGER" 2.2 "$old" LEDGER.EXE LEDGER.HLP
lines "$sys/OFFICE/LEDGER/EXTRAS.ZEP"
installed "$sys/OFFICE/SLIDEMK" 1.1 "$old" SLIDEMK.EXE CLIPART.LIB
lines "$sys/OFFICE/SLIDEMK/EXTRAS.ZEP" CLIPART.LIB 1

# Catalogues: pairs of lines, the program ID and "pp<title>^<audience>^<location>".
lines "$sys/PUBLIC/ALLITEMS.ZEP" \
  MATHQST '01Math Quest: Fractions and Decimals^Grades 4-6^W:\COURSE\MATHQST' \
  WORDWIZ '01Word Wizard Spelling^Grades 2-5^W:\COURSE\WORDWIZ' \
  GEOTREK '01GeoTrek World Atlas^Grades 5-8^W:\COURSE\GEOTREK' \
  TYPEPAL '01Typing Pal Keyboarding^All grades^X:\COURSE\TYPEPAL'
lines "$sys/PUBLIC/ALLOFFIC.ZEP" \
  QUILLWP '02Quill Word Processor^Staff and students^P:\OFFICE\QUILLWP' \
  LEDGER '02Ledger Spreadsheet^Staff and students^P:\OFFICE\LEDGER' \
  SLIDEMK '02SlideMaker Presentations^Staff^P:\OFFICE\SLIDEMK'

# Item file: groups of three lines, then FILTER and the names an update never
# copies to the server.
lines "$sys/PUBLIC/ZEPITEMS.ITM" \
  MENU 'Network Administration' 'F:\PUBLIC\MENUS\ADMIN.MNU' \
  UPDATES 'Install Program Updates' 'F:\PUBLIC\ZEPAPUP' \
  FILTER INSTALL.EXE INSTALL.DOC DISKCOPY.BAT INSTALL.LOG

# zepadm init has put the help files where an administrator keeps them on the
# server: zepapup reads them from its third argument (SYS:\PUBLIC\HELP),
# zepalopt from its current directory.

# ---- A class for zepalopt: D=JONES, C=SCI5B -----------------------------------------

class=$sys/CLASSES/JONES/SCI5B
mkdir -p "$class"
lines "$class/SCI5B.ITM" '01Grade 5 Science - Room 12^SCI5B^'
# student NAME LOGIN STATION: one 70-byte record: name (25), a kept byte,
# login name (10), 29 bytes the roster tools keep (grade and student
# number), station (3 digits, N+k for station k in the second session, or
# blanks), CR LF.
student() {
  printf '%-25.25s %-10.10s%-29.29s%3.3s\r\n' "$1" "$2" "05 $2-2026" "$3" >> "$class/SCI5B.USE"
}
: > "$class/SCI5B.USE"
student 'GARCIA, LUCAS' LGARCIA 007
student 'ALVAREZ, SOFIA' SALVAREZ 001
student 'KOWALSKI, PIOTR' PKOWALSKI '   '
student 'CHEN, MEI' MCHEN 003
student 'HASSAN, AMIRA' AHASSAN 009
student 'BECKER, LIAM' LBECKER 002
student 'LEHMANN, CLARA ROSE' CLEHMANN '   '
student 'DUBOIS, NOAH' NDUBOIS 004
student 'IVANOVA, DARIA' DIVANOVA 010
student 'EKSTROM, ANNA' AEKSTROM 005
student 'JOHANSSON, ERIK' EJOHANSSON 012
student 'FISCHER, JONAS' JFISCHER 006

# ---- Configuration ------------------------------------------------------------------

user=$(id -un | tr '[:lower:]' '[:upper:]')
members="\"$user\""
[ "$user" = ROOT ] || members="$members, \"ROOT\""
cat > "$net/zepnet.toml" <<TOML
# The demo network as workstation 3 sees it.
[[volume]]
name = "SYS"
path = '$sys'

[[volume]]
name = "VOL1"
path = '$vol1'

[drives]
F = 'SYS:\\'
P = 'SYS:\\'
X = 'SYS:\\'
W = 'VOL1:\\'
Q = 'VOL1:\\'
A = '$net/floppy'

[workstation]
connection = 3
adapter = "colour"

[bindery]
supervisor = "DUXMRVGPQP"

# Counts for root, and for the user who owns this file and every volume and
# drive folder it names while nobody else may change the file or a folder
# it stands in.
[[group]]
name = "ADMIN"
members = [$members]
TOML
chmod 0644 "$net/zepnet.toml"
chmod go-w "$net"
echo "$net/zepnet.toml"
