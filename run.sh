#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on an embedded database.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

kelvaro_install_packages

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF
cmake --build "$build"

if [ -x "$build/app/Kelvaro" ]; then
  exec "$build/app/Kelvaro" "$@"
fi
echo "Built the libraries in $build; the Kelvaro program is not part of this build yet, so there is nothing to start."
