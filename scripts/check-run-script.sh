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
  runner=""
  [ "$(count 'INFO: Stop')" -ge "$runs" ] || fail "run $runs: the program log has no \"Stop\" after SIGTERM"
  if [ -d "$work/kelvaro/build" ] && [ -n "$(find "$work/kelvaro/build" -name '*.fdb' -print -quit)" ]; then
    fail "run $runs: build/ holds a database file"
  fi
}

sql() {
  printf '%s\n' "$1" | isql-fb -q -user SYSDBA "$database" 2>&1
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
answer="$(sql "select 'code=' || PWDCODE from USERS where LASTNAME = 'root';")"
grep -q "code=$code" <<<"$answer" \
  || fail "root's password code in the database is not the code of the password in settings.ini ($code); isql said: $answer"
sql "insert into OPTIONS (NAME, DATA) values ('RUN_CHECK', 'kept'); commit;" >/dev/null
inode="$(stat -c %i "$database")"
cp -p "$settings" "$work/settings.first"

rm -rf "$work/kelvaro/build"
run_once 2
[ "$(stat -c %i "$database")" = "$inode" ] || fail "the second run replaced the database file"
sql "select 'mark=' || DATA from OPTIONS where NAME = 'RUN_CHECK';" | grep -q "mark=kept" \
  || fail "the row written between the runs is gone"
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
