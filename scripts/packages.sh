# Installs the Debian packages the build and the tests need, when any is missing. Sourced by run.sh and test.sh.

KELVARO_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
                  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
                  clang libclang-rt-14-dev qt6-base-dev fonts-liberation fonts-dejavu-core locales
                  poppler-utils xvfb xauth ccache)

kelvaro_install_packages() {
  local missing=()
  local pkg
  for pkg in "${KELVARO_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# A locale that writes numbers with a decimal comma and month names beyond ASCII, for the tests that number and date
# texts follow only the rules they should. ./test.sh cannot go on without it: those tests fail without the locale.
kelvaro_install_comma_locale() {
  kelvaro_has_comma_locale && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
  if ! kelvaro_has_comma_locale; then
    echo "Cannot make the de_DE.UTF-8 locale (localedef -i de_DE -f UTF-8 de_DE.UTF-8, package locales):" \
         "the locale tests need it" >&2
    return 1
  fi
}

kelvaro_has_comma_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'
}
