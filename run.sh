#!/usr/bin/env bash
# Installs what is missing, builds the program, installs it into its program folder ($KELVARO_HOME, by default
# ~/.local/share/kelvaro) and starts it from there on an embedded database. The database, settings, logs and
# profiles live in the program folder, never in build/; later runs update the program files and keep them.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/settings.sh

home="${KELVARO_HOME:-$HOME/.local/share/kelvaro}"
mkdir -p "$home"
home="$(cd "$home" && pwd)"

kelvaro_install_packages

# Asked before the build, so that nobody waits for the question; written before the database exists.
login="$(kelvaro_first_settings "$home")"
kelvaro_ensure_embedded_settings "$home"

if [ -e build/app/Kelvaro.fdb ] && [ "$(cd build/app && pwd)" != "$home" ]; then
  echo "Note: build/app holds the database of an earlier run; the program now keeps its data in $home." >&2
  echo "      To go on with that data, move build/app/Kelvaro.fdb (and Log, Profile, DevMaps, Cache) there" >&2
  echo "      and set [MainDB] database= in $home/settings.ini to its new place." >&2
fi

# KELVARO_BUILD_DIR names a build folder of this checkout that is already configured (the tests' own build): the
# program is built and installed from there as it is. Without it, build/ is configured and built here.
if [ -n "${KELVARO_BUILD_DIR:-}" ]; then
  build="$KELVARO_BUILD_DIR"
  [ -f "$build/CMakeCache.txt" ] || { echo "run.sh: $build is not a configured build folder" >&2; exit 1; }
else
  build=build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TESTS=OFF -DKELVARO_BENCH=OFF
fi
cmake --build "$build"
if ! cmake --install "$build" --prefix "$home" >/dev/null; then
  echo "run.sh: the program could not be installed into $home (is Kelvaro still running from there?)" >&2
  exit 1
fi

echo "Kelvaro is installed in $home; its database, settings and logs stay there."
[ -n "$login" ] && echo "$login"
exec "$home/Kelvaro" "$@"
