#!/usr/bin/env bash
# Checks the installed program as an ordinary account meets it: not root, in neither the "firebird" nor the "dialout"
# group, with the engine's lock folder /tmp/firebird as the server package leaves it (firebird:firebird 0770). Run as
# root (as CI runs the tests), it makes such an account for the check and removes it again; run by anyone else, it
# runs as that user, and the ports "served by root" below are that user's, closed with mode 0000. The program is installed from the build folder $2 into a program folder of the account, as
# ./run.sh installs it, and started on a virtual display with the driver plug-in of $3 (QT_PLUGIN_PATH), which logs in
# as root with the password of settings.ini, searches for loggers and reports what it saw. Checked:
#   1. the program makes its database and connects; root logs in; the search finds both emulated loggers served by
#      the account; the ports of a logger served by root, which the account may not open, are named in the Output
#      pane and in the search's box with the reason and the group to join; the program ends cleanly;
#   2. a lock folder of the account's own that belongs to another user: the start-up box names that folder and why,
#      and no database file is made;
#   3. FIREBIRD_LOCK naming a folder every user may write to: the start-up box names that folder and why, no
#      database file is made, and nothing is written into the folder;
#   4. FIREBIRD_LOCK naming, with "/./" in it, a folder of the account's own inside that open folder: the start-up box
#      names the folder, the open one and why, no database file is made, and nothing is written into the folder.
# What cannot be checked where it runs (as another user than root, or with /tmp/firebird open to the account) is
# skipped, and said so at the end. $1 is the source folder. Everything started is ended, the account and the
# temporary folder go, also on a failure.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
build_dir="$(cd "$2" && pwd)"
plugin_dir="$(cd "$3" && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-ordinary-XXXXXX")"
chmod 0755 "$work"
account=""
groups_to_end=()
own_lock=""
cleanup() {
  local group
  for group in "${groups_to_end[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null || true
  done
  for group in "${groups_to_end[@]}"; do
    for _ in $(seq 1 50); do
      kill -0 -- "-$group" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL -- "-$group" 2>/dev/null || true
  done
  [ -n "$own_lock" ] && rm -rf "$own_lock"
  [ -n "$account" ] && userdel -r "$account" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "ordinary-user check: $*" >&2
  local file
  for file in "$work"/report-*.txt; do
    [ -f "$file" ] || continue
    echo "--- $(basename "$file"), without the Output pane, then its last lines" >&2
    grep -v '^output: ' "$file" >&2
    grep '^output: ' "$file" | tail -n 60 >&2
  done
  for file in "$work"/program-*.out "$work"/emulator-*.out; do
    [ -f "$file" ] && { echo "--- $(basename "$file")" >&2; tail -n 20 "$file" >&2; }
  done
  exit 1
}

command -v xvfb-run >/dev/null 2>&1 || fail "xvfb-run is missing: install the xvfb package"
[ -f "$plugin_dir/generic/libkelvarodriver.so" ] || fail "the driver plug-in is not in $plugin_dir/generic"

# The account, and how to run a command as it in a process group of its own.
if [ "$(id -u)" -eq 0 ]; then
  account="kelvaro-$(basename "$work" | cut -d- -f3 | tr 'A-Z' 'a-z')"
  useradd --home-dir "$work/home" --create-home --shell /bin/bash --user-group "$account" \
    || fail "cannot make the account $account"
  as_account=(runuser -u "$account" --)
else
  as_account=()
  mkdir -p "$work/home"
fi
user_name="${account:-$(id -un)}"
uid="$(id -u "$user_name")"
id -nG "$user_name" | tr ' ' '\n' | grep -qx -e firebird -e dialout \
  && fail "the account $user_name is in the firebird or dialout group: it is no ordinary account for this check"
# Whether the account may use the engine's common lock folder; with the server package's folder it may not, and the
# program must choose a folder of the account's own.
common_usable=false
"${as_account[@]}" test -d /tmp/firebird -a -r /tmp/firebird -a -w /tmp/firebird -a -x /tmp/firebird \
  && common_usable=true
# What this run could not check, and why.
skipped=()
"$common_usable" && skipped+=("the lock folder of the account's own (/tmp/firebird is usable by $user_name)")
if [ "$(id -u)" -ne 0 ]; then
  skipped+=("the dialout group named for the closed ports, and the closed ports in the search's box (not run as"\
" root: the ports are $user_name's own, closed with mode 0000)")
  skipped+=("case second, a lock folder of the account's that belongs to another user (only root can make it)")
elif "$common_usable"; then
  skipped+=("case second, a lock folder of the account's that belongs to another user (the program uses /tmp/firebird)")
fi
if [ "$(id -u)" -eq 0 ]; then
  # The folder a former account of this number left is no one's now.
  own_lock="/tmp/firebird-$uid"
  rm -rf "$own_lock"
fi

# What the account runs, where it may read it: the tests' leak suppressions and the emulated loggers.
cp "$source_dir/testing/lsan.supp" "$work/lsan.supp"
cp "$build_dir/testing/emulatedloggers/emulated-loggers" "$work/emulated-loggers"
cp -r "$plugin_dir" "$work/plugins"
chmod -R a+rX "$work/lsan.supp" "$work/emulated-loggers" "$work/plugins"
environment=(env -i "HOME=$work/home" "USER=$user_name" "LOGNAME=$user_name" "PATH=/usr/bin:/bin" "LANG=C.UTF-8"
             "LSAN_OPTIONS=suppressions=$work/lsan.supp:intercept_tls_get_addr=0" "ASAN_OPTIONS=detect_leaks=1"
             "XDG_CONFIG_HOME=$work/home/.config")

# Starts "$@" in a process group of its own whose output goes to $1; the group is ended at the end.
start_group() {
  local output=$1
  shift
  setsid "$@" </dev/null >"$output" 2>&1 &
  groups_to_end+=("$!")
}

# Waits until file $1 holds a line matching $2; fails naming $3 after 120 seconds.
wait_for_line() {
  local deadline=$((SECONDS + 120))
  until grep -q "$2" "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$3 did not come within 120 s"
    sleep 0.5
  done
}

# A program folder $1 installed from the build and owned by the account, with settings.ini as ./run.sh writes it
# for a first start without a terminal (a random root password).
install_program() {
  local folder=$1
  cmake --install "$build_dir" --prefix "$folder" >/dev/null || fail "cannot install the program into $folder"
  [ -z "$account" ] || chown -R "$account:" "$folder"
  "${as_account[@]}" "${environment[@]}" bash -c 'source "$0" && kelvaro_first_settings "$1"' \
    "$source_dir/scripts/settings.sh" "$folder" >/dev/null || fail "cannot write settings.ini into $folder"
  "${as_account[@]}" "${environment[@]}" bash -c 'source "$0" && kelvaro_ensure_embedded_settings "$1"' \
    "$source_dir/scripts/settings.sh" "$folder" || fail "cannot name the database in $folder/settings.ini"
}

# Runs the program of folder $1 as the account on a virtual display with the driver; case name $2, then variables
# of its environment. Waits for its end.
run_program() {
  local folder=$1 name=$2
  shift 2
  : >"$work/report-$name.txt"
  chmod 0666 "$work/report-$name.txt"
  setsid "${as_account[@]}" "${environment[@]}" "QT_PLUGIN_PATH=$work/plugins" "QT_QPA_GENERIC_PLUGINS=kelvarodriver" \
    "KELVARO_DRIVER_REPORT=$work/report-$name.txt" "$@" \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" "$folder/Kelvaro" \
    </dev/null >"$work/program-$name.out" 2>&1 &
  local runner=$!
  groups_to_end+=("$runner")
  local status=0
  wait "$runner" || status=$?
  grep -q "^driver: closing the window" "$work/report-$name.txt" || fail "case $name: the driver never got to the end"
  [ "$status" -eq 0 ] || fail "case $name: the program ended with status $status"
}

report_has() {
  grep -qF -- "$2" "$work/report-$1.txt"
}

# Case 1: the first day. The account serves two loggers; root serves two more on ports of the "dialout" group, closed
# to the account, as a machine's serial ports are.
folder="$work/home/kelvaro"
"${as_account[@]}" mkdir -p "$folder"
install_program "$folder"
start_group "$work/emulator-account.out" "${as_account[@]}" "${environment[@]}" "$work/emulated-loggers" "$folder"
wait_for_line "$work/emulator-account.out" "^serving" "the account's emulated loggers"
mkdir -p "$work/root-loggers"
start_group "$work/emulator-root.out" "$work/emulated-loggers" "$work/root-loggers"
wait_for_line "$work/emulator-root.out" "^serving" "root's emulated loggers"
closed_ports="$(sed -n 's/^extra=//p' "$work/root-loggers/settings.ini" | tr -d '\r')"
[ -n "$closed_ports" ] || fail "root's emulated loggers wrote no ports"
IFS=';' read -r -a closed <<<"$closed_ports"
for port in "${closed[@]}"; do
  if [ "$(id -u)" -eq 0 ]; then
    chgrp dialout "$port" && chmod 0660 "$port" || fail "cannot give $port to the dialout group"
  else
    # Run by an ordinary user, the ports are the user's own: closed to everyone, the user too.
    chmod 0000 "$port" || fail "cannot close $port"
  fi
done
# The file has CR LF line ends.
"${as_account[@]}" sed -i "s|^extra=\([^\r]*\)|extra=\1;$closed_ports|" "$folder/settings.ini"
grep -q "^extra=/dev/pts/.*;$closed_ports" "$folder/settings.ini" \
  || fail "the closed ports are not listed in settings.ini"

run_program "$folder" first
[ -f "$folder/Kelvaro.fdb" ] || fail "case first: the program made no database in $folder"
[ "$(stat -c %U "$folder/Kelvaro.fdb")" = "$user_name" ] \
  || fail "case first: the database does not belong to $user_name"
if ! "$common_usable"; then
  [ "$(stat -c %U "/tmp/firebird-$uid" 2>/dev/null)" = "$user_name" ] \
    || fail "case first: the program did not make the lock folder /tmp/firebird-$uid of the account's own"
fi
report_has first "box: Can not connect" && fail "case first: the program could not connect to its database"
report_has first "status: You are logged in as 'root'" || fail "case first: root did not log in"
report_has first "Several data loggers (2) are connected to the computer" \
  || fail "case first: the search did not find the account's two loggers"
for serial in 0001 K0001; do
  report_has first "S/n: '$serial'" || fail "case first: the search's box does not list the logger $serial"
done
for port in "${closed[@]}"; do
  refusal="$port: Error when trying to open COM port: open on $port failed: Permission denied"
  grep "^output: " "$work/report-first.txt" | grep -qF "$refusal" \
    || fail "case first: the Output pane does not name $port with its reason"
  if [ "$(id -u)" -eq 0 ]; then
    grep "^output: " "$work/report-first.txt" \
      | grep -qF "$refusal. The port belongs to the group 'dialout', whose members may open it." \
      || fail "case first: the refusal of $port in the Output pane does not name the dialout group"
    grep "^box: Errors occured during a search" "$work/report-first.txt" | grep -qF "$refusal" \
      || fail "case first: the search's error box does not name $port"
  fi
done
grep -q "INFO: Stop" "$folder/Log/Kelvaro.log" || fail "case first: the program log has no \"Stop\""

# Case 2: the account's own lock folder belongs to another user (only root can arrange that).
if [ "$(id -u)" -eq 0 ] && ! "$common_usable"; then
  rm -rf "$own_lock"
  mkdir -m 0700 "$own_lock"
  second="$work/home/kelvaro-second"
  "${as_account[@]}" mkdir -p "$second"
  install_program "$second"
  run_program "$second" second
  report_has second "The database engine cannot use its lock folder '$own_lock': it belongs to the user 'root' (0)." \
    || fail "case second: the start-up box does not name the lock folder $own_lock and why"
  report_has second "Access to the database file" && fail "case second: the box blames the database file"
  [ ! -e "$second/Kelvaro.fdb" ] || fail "case second: a database file was made"
fi

# Case 3: FIREBIRD_LOCK names a folder open to everyone, as another account could have made the one the account
# names in its profile.
open_lock="$work/open-lock"
mkdir -m 0777 "$open_lock"
third="$work/home/kelvaro-third"
"${as_account[@]}" mkdir -p "$third"
install_program "$third"
run_program "$third" third "FIREBIRD_LOCK=$open_lock"
report_has third \
  "The database engine cannot use its lock folder '$open_lock': other users may write to it (mode 0777)." \
  || fail "case third: the start-up box does not name the lock folder $open_lock and why"
[ ! -e "$third/Kelvaro.fdb" ] || fail "case third: a database file was made"
[ -z "$(ls -A "$open_lock")" ] || fail "case third: something was written into the lock folder $open_lock"

# Case 4: FIREBIRD_LOCK names a folder of the account's own inside that open folder, where another account could put
# a folder of its own in the place of the account's.
mine="$open_lock/mine"
"${as_account[@]}" mkdir -m 0700 "$mine"
fourth="$work/home/kelvaro-fourth"
"${as_account[@]}" mkdir -p "$fourth"
install_program "$fourth"
run_program "$fourth" fourth "FIREBIRD_LOCK=$open_lock/./mine/"
report_has fourth "The database engine cannot use its lock folder '$mine': other users may write to the folder"\
" '$open_lock' it lies in (mode 0777) and so put another folder in its place." \
  || fail "case fourth: the start-up box does not name the lock folder $mine, the folder it lies in and why"
[ ! -e "$fourth/Kelvaro.fdb" ] || fail "case fourth: a database file was made"
[ -z "$(ls -A "$mine")" ] || fail "case fourth: something was written into the lock folder $mine"
echo "ordinary-user check passed"
for part in "${skipped[@]}"; do
  echo "skipped: $part"
done
