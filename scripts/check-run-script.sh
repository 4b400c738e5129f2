#!/usr/bin/env bash
# Checks ./run.sh as a new user meets it: a clone of the checkout $1 in a temporary folder, ./run.sh run there twice
# on a virtual display with a temporary KELVARO_HOME and no terminal, build/ deleted between the runs. Given a build
# folder $3 of the checkout (the tests' own), run.sh installs from it instead of building the clone. Each run must
# start the program from KELVARO_HOME and connect it to its embedded database; then the program is ended by its
# process id. Checked: the first run writes settings.ini (mode 0600) with a root password whose code the database
# holds and says where it is; the second keeps the database file (same inode, a row written between the runs
# still there) and settings.ini, and says nothing of the password; build/ never holds a database file; the README's
# emulated-loggers command writes its ports into the program folder. Waits at most $2 seconds (default 2400) for
# each run, the build included. Everything started is ended and the temporary folder goes, also on a failure.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
seconds_per_run=${2:-2400}
prebuilt=""
[ -n "${3:-}" ] && prebuilt="$(cd "$3" && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/kelvaro-run-check-XXXXXX")"
runner=""
cleanup() {
  if [ -n "$runner" ]; then
    kill -TERM -- "-$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "run.sh check: $*" >&2
  [ -f "$work/run.out" ] && tail -n 30 "$work/run.out" >&2
  exit 1
}

command -v xvfb-run >/dev/null 2>&1 || fail "xvfb-run is missing: install the xvfb package"
command -v isql-fb >/dev/null 2>&1 || fail "isql-fb is missing: install the firebird3.0-utils package"
git clone -q "$source_dir" "$work/kelvaro" || fail "cannot clone $source_dir"

export KELVARO_HOME="$work/home"
if [ -n "$prebuilt" ]; then
  export KELVARO_BUILD_DIR="$prebuilt"
  build_dir="$prebuilt"
else
  unset KELVARO_BUILD_DIR
  build_dir="$work/kelvaro/build"
fi
program="$KELVARO_HOME/Kelvaro"
log="$KELVARO_HOME/Log/Kelvaro.log"
database="$KELVARO_HOME/Kelvaro.fdb"
settings="$KELVARO_HOME/settings.ini"

count() {
  [ -f "$log" ] || { echo 0; return; }
  grep -c "$1" "$log" || true
}

# Runs ./run.sh until the program has started for the $1-th time and connected, then ends the program.
run_once() {
  local runs="$1" deadline=$((SECONDS + seconds_per_run))
  # A process group of its own, so the whole tree (xvfb-run, Xvfb, the build, the program) can be ended; no
  # terminal, as on a machine without one.
  setsid xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
    "$work/kelvaro/run.sh" </dev/null >"$work/run.out" 2>&1 &
  runner=$!
  until [ "$(count 'INFO: Start')" -ge "$runs" ] && [ "$(count 'has been successfully established')" -ge "$runs" ]; do
    kill -0 "$runner" 2>/dev/null || fail "run $runs: run.sh ended before the program had started and connected"
    [ "$SECONDS" -lt "$deadline" ] || fail "run $runs: the program did not start and connect in time"
    sleep 1
  done

  local pid
  pid="$(pgrep -g "$runner" -x Kelvaro | head -n 1)"
  [ -n "$pid" ] || fail "run $runs: the program's process was not found"
  [ "$(readlink -f "/proc/$pid/exe")" = "$(readlink -f "$program")" ] \
    || fail "run $runs: the program runs from $(readlink -f "/proc/$pid/exe"), not from $program"
  kill -TERM "$pid"
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  kill -0 "$pid" 2>/dev/null && fail "run $runs: the program did not end on SIGTERM"
  wait "$runner" 2>/dev/null || true
  let_go "run $runs"
  runner=""
  [ "$(count 'INFO: Stop')" -ge "$runs" ] || fail "run $runs: the program log has no \"Stop\" after SIGTERM"
  if [ -d "$work/kelvaro/build" ] && [ -n "$(find "$work/kelvaro/build" -name '*.fdb' -print -quit)" ]; then
    fail "run $runs: build/ holds a database file"
  fi
}

# Waits until nothing of the run's process group is left and nobody holds the database file (the engine holds it under
# an exclusive flock while it has it open), so that what the check reads and writes next is the program's result and
# never a refusal because the ending program still has the file; $1 names the run for a failure.
let_go() {
  local deadline=$((SECONDS + 120))
  while kill -0 -- "-$runner" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$1: processes of the run are left: $(pgrep -a -g "$runner" | tr '\n' ';')"
    sleep 0.5
  done
  until flock --nonblock --shared "$database" true 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$1: the database file is still held after the run ended"
    sleep 0.5
  done
}

# The engine's lock folder as the program chooses it, given to isql as the README tells a user to: /tmp/firebird where
# this user may use it, else the user's own folder.
lock_folder="${FIREBIRD_LOCK:-}"
if [ -z "$lock_folder" ]; then
  if [ -d /tmp/firebird ] && [ -r /tmp/firebird ] && [ -w /tmp/firebird ] && [ -x /tmp/firebird ]; then
    lock_folder=/tmp/firebird
  elif [ ! -e /tmp/firebird ] && [ "$(id -u)" -eq 0 ]; then
    lock_folder=/tmp/firebird
  else
    lock_folder="/tmp/firebird-$(id -u)"
  fi
fi

# Runs the statements $2 with isql on the database and prints its answer; a refused connection or statement ends the
# check, naming the step $1 and what isql answered.
sql() {
  local answer status=0
  answer="$(printf '%s\n' "$2" | FIREBIRD_LOCK="$lock_folder" isql-fb -b -q -user SYSDBA "$database" 2>&1)" || status=$?
  if [ "$status" -ne 0 ] || grep -q "Statement failed" <<<"$answer"; then
    fail "$1: isql-fb failed (exit status $status): $answer"
  fi
  printf '%s\n' "$answer"
}

# The mark row of the check, as isql reads it.
mark() {
  sql "$1" "select 'mark=' || DATA from OPTIONS where NAME = 'RUN_CHECK';"
}

setting() {
  sed -n "s/^$1=//p" "$settings" | tr -d '\r' | head -n 1
}

run_once 1
[ -f "$database" ] || fail "the database is not in $KELVARO_HOME"
for language in "$work"/kelvaro/resources/lang/*.lng "$work"/kelvaro/graphlib/lang/*.lng; do
  [ -f "$language" ] || continue
  cmp -s "$language" "$KELVARO_HOME/$(basename "$language")" \
    || fail "the language file $(basename "$language") is not installed beside the program"
done
[ "$(stat -c %a "$settings")" = 600 ] || fail "settings.ini has mode $(stat -c %a "$settings"), expected 600"
grep -qi '^\[MainDB\]' "$settings" || fail "settings.ini has no [MainDB] section"
password="$(setting root_password)"
[ -n "$password" ] || fail "settings.ini gives no root_password"
grep -qF "Log in as root with the password in $settings" "$work/run.out" || fail "run.sh did not say how to log in"
code="$(printf '%s' "$password" | iconv -f UTF-8 -t CP1251 | md5sum | cut -c 1-32)"
answer="$(sql "reading root's password code" "select 'code=' || PWDCODE from USERS where LASTNAME = 'root';")"
grep -q "code=$code" <<<"$answer" \
  || fail "root's password code in the database is not the code of the password in settings.ini ($code); isql said: $answer"
sql "writing a row between the runs" "insert into OPTIONS (NAME, DATA) values ('RUN_CHECK', 'kept'); commit;" >/dev/null
answer="$(mark "reading back the row written between the runs")"
grep -q "mark=kept" <<<"$answer" || fail "the row written between the runs cannot be read back; isql said: $answer"
inode="$(stat -c %i "$database")"
cp -p "$settings" "$work/settings.first"

rm -rf "$work/kelvaro/build"
run_once 2
[ "$(stat -c %i "$database")" = "$inode" ] || fail "the second run replaced the database file"
answer="$(mark "reading the row written between the runs after the second run")"
grep -q "mark=kept" <<<"$answer" || fail "the row written between the runs is gone; isql said: $answer"
cmp -s "$settings" "$work/settings.first" || fail "the second run changed settings.ini"
[ "$(stat -c %a "$settings")" = 600 ] || fail "settings.ini has mode $(stat -c %a "$settings") after the second run"
grep -q "Log in as root" "$work/run.out" && fail "the second run spoke of the password again"
# The README's way to try the program without loggers, from the build run.sh made: the loggers' ports go into
# settings.ini, which stays the user's alone, and their device maps into DevMaps.
emulator="$build_dir/testing/emulatedloggers/emulated-loggers"
"$emulator" --help >/dev/null || fail "$emulator --help does not run"
setsid "$emulator" "$KELVARO_HOME" >"$work/emulator.out" 2>&1 &
runner=$!
deadline=$((SECONDS + 120))
until grep -q "^serving" "$work/emulator.out"; do
  kill -0 "$runner" 2>/dev/null || fail "emulated-loggers ended: $(cat "$work/emulator.out")"
  [ "$SECONDS" -lt "$deadline" ] || fail "emulated-loggers did not start serving in time"
  sleep 1
done
kill -TERM "$runner"
wait "$runner" || fail "emulated-loggers did not end cleanly on SIGTERM"
runner=""
grep -q "^extra=/dev/pts/" "$settings" || fail "emulated-loggers wrote no [Ports] extra into settings.ini"
[ "$(stat -c %a "$settings")" = 600 ] || fail "settings.ini has mode $(stat -c %a "$settings") after emulated-loggers"
[ -n "$(ls -A "$KELVARO_HOME/DevMaps")" ] || fail "emulated-loggers wrote no device maps into DevMaps"
echo "run.sh check passed"
