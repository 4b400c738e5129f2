#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own: xvfb-run with a 1280 x 1024 screen that stays up while no
# client is connected (a server that resets then refuses the next test's connection for a moment).
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is missing: install the xvfb package (scripts/packages.sh does) to run $1" >&2
  exit 1
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
