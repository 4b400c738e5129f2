# The program's "settings.ini" as ./run.sh prepares it. Sourced by run.sh.

# Gives "settings.ini" in the program folder $1 an embedded database when it names none: a [MainDB] section with
# an empty server and the database file "Kelvaro.fdb" in that folder. A file that has a [MainDB] is left as it is.
kelvaro_ensure_embedded_settings() {
  local folder settings
  folder="$(cd "$1" && pwd)"
  settings="$folder/settings.ini"
  if [ -f "$settings" ] && grep -qi '^[[:space:]]*\[MainDB\]' "$settings"; then
    return 0
  fi
  local tmp="$settings.tmp.$$"
  {
    if [ -f "$settings" ]; then
      cat "$settings"
      # A last line without its line end must not run into the new section.
      [ -n "$(tail -c 1 "$settings")" ] && printf '\n'
    fi
    printf '[MainDB]\nserver=\ndatabase=%s\n' "$folder/Kelvaro.fdb"
  } > "$tmp" && mv "$tmp" "$settings"
}
