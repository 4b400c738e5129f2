#!/usr/bin/env bash
# Starts the Firebird server on 127.0.0.1 for the loopback tests and gives SYSDBA the tests' password. Leaves a
# running server alone when it already accepts that password. Works without systemd: the guardian is started
# directly as the "firebird" user. Run as root (or with sudo at hand). Sourced by test.sh, or run on its own.

KELVARO_SYSDBA_PASSWORD=${KELVARO_SYSDBA_PASSWORD:-pondlarix}

kelvaro_fb_as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# True when SYSDBA with password $1 reaches the service manager on 127.0.0.1.
kelvaro_fb_accepts() {
  ISC_USER= ISC_PASSWORD= fbsvcmgr 127.0.0.1:service_mgr -user SYSDBA -password "$1" info_server_version \
    >/dev/null 2>&1
}

kelvaro_fb_listening() {
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

kelvaro_fb_running() {
  pidof /usr/sbin/fbguard >/dev/null 2>&1 || pidof /usr/sbin/firebird >/dev/null 2>&1 || kelvaro_fb_listening
}

# The password the Debian package keeps beside the configuration, empty when there is none.
kelvaro_fb_packaged_password() {
  local file=/etc/firebird/3.0/SYSDBA.password
  kelvaro_fb_as_root sh -c "[ -r '$file' ] && . '$file' && printf '%s' \"\${ISC_PASSWORD:-}\"" 2>/dev/null || true
}

# Keeps the package's password file in step with the security database, as the package's own tools do.
kelvaro_fb_record_password() {
  local file=/etc/firebird/3.0/SYSDBA.password
  kelvaro_fb_as_root test -f "$file" || return 0
  # Shells source the file, so the value goes in double quotes with \ " $ ` escaped.
  local value=$1
  value=${value//\\/\\\\}
  value=${value//\"/\\\"}
  value=${value//\$/\\\$}
  value=${value//\`/\\\`}
  # The new file is built beside the old one, with its owner and mode, and moved over it; awk reads the line from
  # the environment, where no character of it counts as a pattern, a replacement or an escape.
  kelvaro_fb_as_root env KELVARO_FB_FILE="$file" KELVARO_FB_LINE="ISC_PASSWORD=\"$value\"" sh -c '
    tmp=$(mktemp "$KELVARO_FB_FILE.XXXXXX") || exit 1
    if awk "/^ *ISC_PASSWORD=/ { print ENVIRON[\"KELVARO_FB_LINE\"]; next } { print }" "$KELVARO_FB_FILE" >"$tmp" &&
      chown --reference="$KELVARO_FB_FILE" "$tmp" && chmod --reference="$KELVARO_FB_FILE" "$tmp" &&
      mv -f "$tmp" "$KELVARO_FB_FILE"; then
      exit 0
    fi
    rm -f "$tmp"
    echo "Could not record the SYSDBA password in $KELVARO_FB_FILE." >&2
    exit 1'
}

# The folders the server writes to, owned by its user; lock files that an embedded engine running as root left in
# the shared lock folder are handed to that user too (root processes can still open them).
kelvaro_fb_prepare_folders() {
  local folder
  for folder in /run/firebird3.0 /tmp/firebird /var/log/firebird; do
    kelvaro_fb_as_root mkdir -p "$folder"
    kelvaro_fb_as_root chown -R firebird:firebird "$folder"
    kelvaro_fb_as_root chmod 0770 "$folder"
  done
  kelvaro_fb_as_root find /tmp/firebird -type f -exec chmod 0660 {} +
}

# Sets SYSDBA's password in the security database through the embedded engine; the server must be stopped, as it
# holds the file exclusively.
kelvaro_fb_set_password_offline() {
  local quoted=${1//\'/\'\'}
  echo "create or alter user sysdba password '$quoted';" |
    kelvaro_fb_as_root runuser -u firebird -- env ISC_USER= ISC_PASSWORD= \
      isql-fb -q -user sysdba /var/lib/firebird/3.0/system/security3.fdb
}

kelvaro_fb_wait_for_password() {
  local i
  for i in $(seq 1 150); do
    kelvaro_fb_accepts "$1" && return 0
    sleep 0.2
  done
  return 1
}

kelvaro_fb_start_locked() {
  local password=$KELVARO_SYSDBA_PASSWORD
  kelvaro_fb_accepts "$password" && return 0

  if kelvaro_fb_running; then
    # Running with another password: change it with the one the package recorded.
    local packaged
    packaged=$(kelvaro_fb_packaged_password)
    if [ -n "$packaged" ] && kelvaro_fb_wait_for_password "$packaged"; then
      ISC_USER= ISC_PASSWORD= fbsvcmgr 127.0.0.1:service_mgr -user SYSDBA -password "$packaged" \
        action_modify_user sec_username SYSDBA sec_password "$password" >/dev/null &&
        kelvaro_fb_record_password "$password"
      kelvaro_fb_accepts "$password" && return 0
    fi
    # A server that is still starting accepts the password a moment later.
    kelvaro_fb_wait_for_password "$password" && return 0
    echo "The Firebird server on 127.0.0.1 is running but refuses SYSDBA with the tests' password; stop it" \
         "(it is restarted with that password) or set KELVARO_SYSDBA_PASSWORD." >&2
    return 1
  fi

  echo "Starting the Firebird server on 127.0.0.1"
  kelvaro_fb_prepare_folders
  kelvaro_fb_set_password_offline "$password" || {
    echo "Could not set the SYSDBA password in the security database." >&2
    return 1
  }
  kelvaro_fb_record_password "$password"
  # The embedded run above may have left files of its own in the lock folder.
  kelvaro_fb_prepare_folders
  kelvaro_fb_as_root rm -f /run/firebird3.0/firebird.pid
  kelvaro_fb_as_root runuser -u firebird -- /usr/sbin/fbguard -daemon -forever \
    -pidfile /run/firebird3.0/firebird.pid
  if ! kelvaro_fb_wait_for_password "$password"; then
    echo "The Firebird server did not accept SYSDBA on 127.0.0.1 within 30 s; see /var/log/firebird/." >&2
    return 1
  fi
}

# Serialised, so that test runs started together do not both start a server.
kelvaro_start_firebird_server() {
  local lock=/tmp/kelvaro-firebird-server.lock
  (
    flock -w 120 9 || { echo "Timed out waiting for $lock" >&2; exit 1; }
    kelvaro_fb_start_locked
  ) 9>>"$lock"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  kelvaro_start_firebird_server
fi
