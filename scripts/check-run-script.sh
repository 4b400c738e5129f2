#!/usr/bin/env bash
# Checks ./run.sh as a new user meets it: a clone of the checkout $1 in a temporary folder, ./run.sh run there on a
# virtual display, the program started on an embedded database it creates. Waits (at most $2 seconds, default
# 2400, the build included) for "Start" and the connection in the program log and for the database file, then ends
# the program by its process id. Everything started is ended and the temporary folder goes, also on a failure.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
deadline=$((SECONDS + ${2:-2400}))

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
git clone -q "$source_dir" "$work/kelvaro" || fail "cannot clone $source_dir"

# A process group of its own, so the whole tree (xvfb-run, Xvfb, the build, the program) can be ended.
setsid xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
  "$work/kelvaro/run.sh" >"$work/run.out" 2>&1 &
runner=$!

program="$work/kelvaro/build/app"
log="$program/Log/Kelvaro.log"
until [ -f "$log" ] && grep -q "Start" "$log" && grep -q "has been successfully established" "$log" \
      && [ -f "$program/Kelvaro.fdb" ]; do
  kill -0 "$runner" 2>/dev/null || fail "run.sh ended before the program had started and connected"
  [ "$SECONDS" -lt "$deadline" ] || fail "the program did not start and connect in time"
  sleep 1
done
grep -qi '^\[MainDB\]' "$program/settings.ini" || fail "settings.ini has no [MainDB] section"

pid="$(pgrep -g "$runner" -x Kelvaro | head -n 1)"
[ -n "$pid" ] || fail "the program's process was not found"
kill -TERM "$pid"
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end on SIGTERM"
grep -q "Stop" "$log" || fail "the program log has no \"Stop\" after SIGTERM"
echo "run.sh check passed"
