#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, starts a throwaway Firebird
# server instance for the loopback tests (stopped again when this script ends), runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/firebird-server.sh
source scripts/fuzz.sh

kelvaro_install_packages
kelvaro_install_comma_locale
# The tests of locales and of Qt's translations fail, not skip, when they are missing after all.
export KELVARO_REQUIRE_LOCALES=1
trap kelvaro_stop_firebird_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kelvaro_start_firebird_server

kelvaro_run_fuzzers build-fuzz 20000

# Line tables are all the sanitizers' reports need, and they build faster than full debug information.
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKELVARO_SANITIZE=ON
cmake --build "$build"
# Three tests a core: most of them wait on serial lines, the database and the display much of their time.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(( $(nproc) * 3 ))"
