#!/usr/bin/env bash
# Lays out a demo network in the folder given: volumes SYS and VOL1, a folder
# standing for the diskette drive A:, the automatic-login folder with its state
# file, a few installed program files, and the configuration naming them.
# The user who runs it is put in the server group ADMIN.
set -euo pipefail
net=${1:?usage: make-network.sh FOLDER}
mkdir -p "$net"
net=$(cd "$net" && pwd)

mkdir -p "$net/sys/LOGIN/AUTOLOG" "$net/sys/SYSTEM" "$net/sys/APPS/WORDPROC" \
         "$net/vol1" "$net/floppy"

# LOGGED: one 16-byte record per connection; connections 1-8 logged in.
: > "$net/sys/LOGIN/AUTOLOG/LOGGED"
for n in 1 2 3 4 5 6 7 8; do
  printf 'STATION%02d-LOGIN\n' "$n" >> "$net/sys/LOGIN/AUTOLOG/LOGGED"
done

printf 'word processor\r\n' > "$net/sys/APPS/WORDPROC/WP.EXE"
printf 'settings\r\n' > "$net/sys/APPS/WORDPROC/WP.CFG"
printf 'read me\r\n' > "$net/sys/APPS/WORDPROC/README"

user=$(id -un | tr '[:lower:]' '[:upper:]')
cat > "$net/zepnet.toml" <<TOML
# The demo network as workstation 3 sees it.
[[volume]]
name = "SYS"
path = "$net/sys"

[[volume]]
name = "VOL1"
path = "$net/vol1"

[drives]
F = 'SYS:\\'
P = 'SYS:\\'
W = 'VOL1:\\'
A = "$net/floppy"

[workstation]
connection = 3
adapter = "colour"

[bindery]
supervisor = "DUXMRVGPQP"

[[group]]
name = "ADMIN"
members = ["$user"]
TOML
echo "$net/zepnet.toml"
