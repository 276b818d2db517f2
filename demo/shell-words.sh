# shell_words WORD...: prints the words as one line that a shell reads back as
# the same words; a word with anything but plain characters goes in single
# quotes. Sourced by demo/run for the commands it prints.
shell_words() {
  local word separator=
  for word in "$@"; do
    printf '%s' "$separator"
    separator=' '
    case $word in
    '' | *[!A-Za-z0-9_./:=+,@%-]*) printf "'%s'" "${word//\'/\'\\\'\'}" ;;
    *) printf '%s' "$word" ;;
    esac
  done
}
