#!/usr/bin/env bash
# The commands demo/run prints read back, pasted into a shell, as the words
# it ran: DOS paths with backslashes and wildcards, spaces, quotes, nothing.
#   demo_commands.sh SOURCE-DIR
set -euo pipefail
source "${1:?usage: demo_commands.sh SOURCE-DIR}/demo/shell-words.sh"
failures=0
cases=('F:\APPS\WORDPROC\*.*' 'SYS:\LOGIN\AUTOLOG' "it's" 'two words' '' '$HOME' '`id`'
       'a"b' '~user' 'x;y' '!' $'line\nend' 'D=JONES' '/plain/path-1.2' '+rc' '-rc')
for word in "${cases[@]}"; do
  line=$(shell_words zepatrib "$word" last)
  eval "back=($line)"
  if [ "${#back[@]}" -ne 3 ] || [ "${back[1]}" != "$word" ]; then
    echo "FAIL: $(printf '%q' "$word") printed as $line"
    failures=$((failures + 1))
  fi
done
[ "$(shell_words zepatrib 'F:\APPS\*.*')" = "zepatrib 'F:\APPS\*.*'" ] ||
  { echo "FAIL: a DOS path is not shown in single quotes"; failures=$((failures + 1)); }
echo "demo commands: $failures failure(s)"
[ "$failures" -eq 0 ]
