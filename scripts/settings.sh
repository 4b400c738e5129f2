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

# Whether $1 can be the built-in administrator's password as "settings.ini" holds it: not empty, no blank at
# either end (the file's reader trims them), no control character, and every character in code page 1251 (the
# program codes passwords in it). Says why not on standard error.
kelvaro_password_usable() {
  local password="$1"
  if [ -z "$password" ]; then
    echo "The password is empty." >&2
  elif [[ "$password" =~ ^[[:space:]] || "$password" =~ [[:space:]]$ ]]; then
    echo "The password begins or ends with a blank, which settings.ini cannot keep." >&2
  elif [[ "$password" =~ [[:cntrl:]] ]]; then
    echo "The password holds a control character." >&2
  elif ! printf '%s' "$password" | iconv -f UTF-8 -t CP1251 >/dev/null 2>&1; then
    echo "The password holds a character that Kelvaro cannot code (it takes Latin and Cyrillic letters, digits and punctuation)." >&2
  else
    return 0
  fi
  return 1
}

# A random password of 16 letters and digits.
kelvaro_random_password() {
  head -c 32 /dev/urandom | base64 | tr -d '+/=\n' | cut -c 1-16
}

# Asks for the built-in administrator's password on the terminal (no echo, twice, until both agree and it can be
# used). Prints the password on standard output, nothing when the answer was empty (a random one is wanted).
kelvaro_ask_password() {
  local first second
  while true; do
    IFS= read -r -s -p "Password for the built-in administrator \"root\" (empty: a random one): " first || true
    printf '\n' >&2
    [ -z "$first" ] && return 0
    kelvaro_password_usable "$first" || continue
    IFS= read -r -s -p "The same password again: " second || true
    printf '\n' >&2
    if [ "$first" = "$second" ]; then
      printf '%s' "$first"
      return 0
    fi
    echo "The two passwords differ; once more." >&2
  done
}

# The first run in the program folder $1: when it holds no "settings.ini" yet, writes one (mode 0600) with the
# embedded database "Kelvaro.fdb" in that folder and, unless that database exists already, the password the
# built-in administrator "root" is created with: asked on the terminal when there is one, else random. Prints on
# standard output the line that says how to log in; prints nothing when "settings.ini" exists.
kelvaro_first_settings() {
  local folder settings database password how
  folder="$(cd "$1" && pwd)"
  settings="$folder/settings.ini"
  database="$folder/Kelvaro.fdb"
  [ -e "$settings" ] && return 0

  if [ -e "$database" ]; then
    password=""
    how="The database $database exists already: log in as before."
  else
    password=""
    if [ -t 0 ] && [ -t 2 ]; then
      password="$(kelvaro_ask_password)"
    fi
    if [ -n "$password" ]; then
      how="Log in as root with the password you gave; it is also in $settings ([Accounts] root_password)."
    else
      password="$(kelvaro_random_password)"
      how="Log in as root with the password in $settings ([Accounts] root_password)."
    fi
  fi

  local tmp="$settings.tmp.$$"
  (
    umask 077
    {
      printf '[MainDB]\nserver=\ndatabase=%s\n' "$database"
      if [ -n "$password" ]; then
        printf '[Accounts]\n'
        printf '; root_password: the password the built-in administrator root is created with, read once when the database is made\n'
        printf 'root_password=%s\n' "$password"
      fi
    } > "$tmp"
  )
  chmod 600 "$tmp"
  mv "$tmp" "$settings"
  printf '%s\n' "$how"
}
