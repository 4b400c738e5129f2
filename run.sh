#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on an embedded database.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/settings.sh

kelvaro_install_packages

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF
cmake --build "$build"

kelvaro_ensure_embedded_settings "$build/app"
exec "$build/app/Kelvaro" "$@"
