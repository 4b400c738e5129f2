# Installs the Debian packages the build and the tests need, when any is missing. Sourced by run.sh and test.sh.

# Besides the build's and the tests' own: every command the scripts run that a minimal Debian 12 lacks (procps for
# pgrep, git for the run-script check's clone).
KELVARO_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
                  firebird-dev libfbclient2 firebird3.0-server firebird3.0-utils
                  clang libclang-rt-14-dev qt6-base-dev qt6-translations-l10n fonts-liberation fonts-dejavu-core locales
                  poppler-utils xvfb xauth ccache procps git)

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
  kelvaro_root_command sudo "apt-get update && apt-get install -y ${missing[*]}" \
    "These Debian packages are missing: ${missing[*]}" || return 1
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  # Given to apt-get through env: sudo drops the caller's environment.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# Sets the array named $1 to what runs a command as root: nothing for root, sudo for anyone else. Without sudo it
# installs nothing: it says what is missing ($3) and the command $2 to run as root, and fails.
kelvaro_root_command() {
  local -n prefix=$1
  prefix=()
  [ "$(id -u)" -eq 0 ] && return 0
  if command -v sudo >/dev/null 2>&1; then
    prefix=(sudo)
    return 0
  fi
  {
    echo "$3."
    echo "This user is not root and the machine has no sudo, so nothing was installed. Run this as root:"
    echo "  su -c '$2'"
    echo "then start $(basename "$0") again."
  } >&2
  return 1
}

# A locale that writes numbers with a decimal comma and month names beyond ASCII, for the tests that number and date
# texts follow only the rules they should. ./test.sh cannot go on without it: those tests fail without the locale.
kelvaro_install_comma_locale() {
  kelvaro_has_comma_locale && return 0
  local sudo=()
  kelvaro_root_command sudo "localedef -i de_DE -f UTF-8 de_DE.UTF-8" \
    "The locale de_DE.UTF-8, which the locale tests need, is missing" || return 1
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
