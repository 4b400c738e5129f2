#!/usr/bin/env bash
# Starts a throwaway Firebird server instance for the loopback tests: its own folder (configuration, security
# database, lock and temporary folders), listening on 127.0.0.1 on a port of its own, run as the "firebird" user
# (or as the caller when not root) from the installed server binaries. The machine's own Firebird service, its
# configuration and its password file are never touched. Sourced by test.sh, which exports the instance's address
# in KELVARO_FB_SERVER ("127.0.0.1/<port>") and stops it when the tests end.

KELVARO_SYSDBA_PASSWORD=${KELVARO_SYSDBA_PASSWORD:-pondlarix}

# The installed server's root folder (plugins, character sets, messages).
kelvaro_fb_root() {
  local candidate
  for candidate in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird; do
    if [ -d "$candidate/plugins" ] && [ -f "$candidate/firebird.msg" ]; then
      printf '%s' "$candidate"
      return 0
    fi
  done
  echo "No installed Firebird 3.0 server found (its plugins folder and firebird.msg)." >&2
  return 1
}

# Runs a command as the server's user: "firebird" when we are root, ourselves otherwise.
kelvaro_fb_as_server_user() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u firebird -- "$@"
  else
    "$@"
  fi
}

# The environment that points the engine at instance folder $1. The server takes database file names as UTF-8 only
# with UTF-8 character types (the machine's service gets its locale from the system; a bare environment has none).
kelvaro_fb_instance_env() {
  printf '%s\n' "FIREBIRD=$1" "FIREBIRD_LOCK=$1/lock" "FIREBIRD_TMP=$1/tmp" "ISC_USER=" "ISC_PASSWORD=" "LC_ALL=C.UTF-8"
}

kelvaro_fb_listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# True when SYSDBA with password $2 reaches the service manager on 127.0.0.1, port $1.
kelvaro_fb_accepts() {
  ISC_USER= ISC_PASSWORD= fbsvcmgr "127.0.0.1/$1:service_mgr" -user SYSDBA -password "$2" info_server_version \
    >/dev/null 2>&1
}

# A free port between 3051 and 3199 on 127.0.0.1, the search starting at a place of this user's own ($1 ports on,
# default 0), so that the runs of two users seldom try the same port.
kelvaro_fb_free_port() {
  local skip=${1:-0} first=3051 count=149 start port i
  start=$(( ($(id -u) + skip) % count ))
  for (( i = 0; i < count; i++ )); do
    port=$(( first + (start + i) % count ))
    if ! kelvaro_fb_listening "$port" && ! kelvaro_fb_port_taken "$port"; then
      printf '%s' "$port"
      return 0
    fi
  done
  echo "No free port between 3051 and 3199 on 127.0.0.1 for the test server." >&2
  return 1
}

# True when port $1 belongs to a live instance, of any user's run: one whose guardian runs. Its server may be down
# for a moment (the server-restart tests hold it down), and the port must then not go to another instance.
kelvaro_fb_port_taken() {
  local conf
  for conf in /tmp/kelvaro-fbinstance.*/firebird.conf; do
    [ -f "$conf" ] && grep -qx "RemoteServicePort = $1" "$conf" || continue
    pgrep -f -- "fbguard -daemon -forever -pidfile ${conf%/firebird.conf}/firebird.pid" >/dev/null && return 0
  done
  return 1
}

# True when the process $2 holds the socket that listens on 127.0.0.1, port $1: the test server there is ours, not
# that of another user's run that took the same port at the same moment.
kelvaro_fb_listener_is() {
  local port=$1 pid=$2 hex inode
  [ -n "$pid" ] || return 1
  printf -v hex '%04X' "$port"
  inode=$(awk -v end=":$hex" '$4 == "0A" && substr($2, length($2) - 4) == end { print $10; exit }' /proc/net/tcp)
  [ -n "$inode" ] || return 1
  find "/proc/$pid/fd" -lname "socket:\\[$inode\\]" -print -quit 2>/dev/null | grep -q .
}

# Lays out instance folder $1 for port $2 and creates its security database with SYSDBA's password.
kelvaro_fb_make_instance() {
  local folder=$1 port=$2 root entry
  root=$(kelvaro_fb_root) || return 1
  for entry in UDF lib plugins firebird.msg plugins.conf fbtrace.conf; do
    if [ -e "$root/$entry" ]; then
      ln -s "$root/$entry" "$folder/$entry"
    fi
  done
  # The character-set module is copied: the engine does not take it through a symbolic link.
  mkdir -p "$folder/intl"
  cp "$root/intl/libfbintl.so" "$folder/intl/"
  cat >"$folder/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
UdfAccess = None
SecurityDatabase = $folder/security3.fdb
EOF
  printf 'security.db = %s/security3.fdb\n' "$folder" >"$folder/databases.conf"
  mkdir -p "$folder/lock" "$folder/tmp"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R firebird:firebird "$folder"
  fi
  chmod 0755 "$folder"

  local quoted=${KELVARO_SYSDBA_PASSWORD//\'/\'\'}
  local env_lines
  mapfile -t env_lines < <(kelvaro_fb_instance_env "$folder")
  echo "create database '$folder/security3.fdb' user sysdba;" |
    kelvaro_fb_as_server_user env "${env_lines[@]}" isql-fb -q >"$folder/setup.log" 2>&1 &&
  echo "create or alter user sysdba password '$quoted' using plugin Srp; commit;" |
    kelvaro_fb_as_server_user env "${env_lines[@]}" isql-fb -q -user sysdba "$folder/security3.fdb" \
      >>"$folder/setup.log" 2>&1 || {
    echo "Could not create the test server's security database:" >&2
    cat "$folder/setup.log" >&2
    return 1
  }
}

# Starts the guardian of instance folder $1, which starts the server and writes its process id into the folder's
# "firebird.pid" (the server-restart tests kill the server and wait for the guardian's new one). The engine writes its
# log and the guardian its lock into folders compiled into the package, so the guardian runs in a mount namespace of
# its own where the instance's folders are mounted there, and the machine's server is left alone. As root it runs as
# the server's user; an ordinary user runs it in a user namespace of its own, where those folders can be mounted.
# Without namespaces, an ordinary user runs the server alone, which the restart tests cannot work with.
kelvaro_fb_launch() {
  local folder=$1 env_lines
  mapfile -t env_lines < <(kelvaro_fb_instance_env "$folder")
  local command=(env "${env_lines[@]}" /usr/sbin/fbguard -daemon -forever -pidfile "$folder/firebird.pid")
  local log_folder=/var/log/firebird guard_folder=/run/firebird3.0
  mkdir -p "$folder/log" "$folder/run"
  # Mounts $1 on $2 and $3 on $4 where those exist, then runs the rest.
  local mount_and_run='[ ! -d "$2" ] || mount --bind "$1" "$2" || exit 1
    [ ! -d "$4" ] || mount --bind "$3" "$4" || exit 1
    shift 4 && exec "$@"'
  if [ "$(id -u)" -eq 0 ]; then
    chown firebird:firebird "$folder/log" "$folder/run"
    # The tests run three to a core beside the server: ahead of them, it answers a connection's first packet within
    # the client's connect time-out, as a server on a machine of its own does.
    if unshare -m --propagation private true 2>/dev/null; then
      unshare -m --propagation private sh -c "$mount_and_run" sh "$folder/log" "$log_folder" "$folder/run" \
        "$guard_folder" nice -n -10 runuser -u firebird -- "${command[@]}"
    else
      nice -n -10 runuser -u firebird -- "${command[@]}"
    fi
  elif unshare --user --map-root-user --mount true 2>/dev/null; then
    unshare --user --map-root-user --mount sh -c "$mount_and_run" sh "$folder/log" "$log_folder" "$folder/run" \
      "$guard_folder" "${command[@]}"
  else
    echo "No user namespace for the test server's guardian: the server runs alone." >&2
    setsid env "${env_lines[@]}" /usr/sbin/firebird </dev/null >>"$folder/server.out" 2>&1 &
    echo $! >"$folder/firebird.pid"
  fi
}

kelvaro_fb_start_locked() {
  local folder port attempt i
  for attempt in 0 1 2; do
    folder=$(mktemp -d /tmp/kelvaro-fbinstance.XXXXXX) || return 1
    KELVARO_FB_INSTANCE=$folder
    port=$(kelvaro_fb_free_port "$attempt") || return 1
    kelvaro_fb_make_instance "$folder" "$port" || return 1

    kelvaro_fb_launch "$folder" || {
      echo "Could not start the Firebird guardian for the test server." >&2
      return 1
    }
    for i in $(seq 1 150); do
      kelvaro_fb_accepts "$port" "$KELVARO_SYSDBA_PASSWORD" && break
      sleep 0.2
    done
    if ! kelvaro_fb_accepts "$port" "$KELVARO_SYSDBA_PASSWORD"; then
      echo "The test Firebird server did not accept SYSDBA on 127.0.0.1/$port within 30 s." >&2
      return 1
    fi
    if kelvaro_fb_listener_is "$port" "$(cat "$folder/firebird.pid" 2>/dev/null)"; then
      KELVARO_FB_SERVER="127.0.0.1/$port"
      echo "Test Firebird server on $KELVARO_FB_SERVER (folder $folder)"
      return 0
    fi
    # Another user's run took the port at the same moment: this instance goes, and another port is tried.
    echo "Port $port on 127.0.0.1 went to another program; the test server tries another." >&2
    kelvaro_stop_firebird_server
  done
  echo "The test Firebird server found no port of its own on 127.0.0.1." >&2
  return 1
}

# Starts the instance and exports KELVARO_FB_SERVER and KELVARO_FB_INSTANCE. The port is chosen and bound under a
# lock of this user, so two runs of one user at once each get a working instance of their own; another user's run
# that takes the same port at the same moment is noticed, and another port is tried.
kelvaro_start_firebird_server() {
  local lock
  lock="/tmp/kelvaro-firebird-server-$(id -u).lock"
  exec 9>>"$lock"
  flock -w 120 9 || { echo "Timed out waiting for $lock" >&2; exec 9>&-; return 1; }
  local status=0
  kelvaro_fb_start_locked || status=$?
  exec 9>&-
  export KELVARO_FB_SERVER KELVARO_FB_INSTANCE
  return $status
}

# Stops the instance's guardian and server and removes its folder. Safe to call twice or before a start.
kelvaro_stop_firebird_server() {
  local folder=${KELVARO_FB_INSTANCE:-}
  [ -n "$folder" ] && [ -d "$folder" ] || return 0
  local pidfile="$folder/firebird.pid"
  local guardian server
  guardian=$(pgrep -f -- "fbguard -daemon -forever -pidfile $pidfile" || true)
  server=$(cat "$pidfile" 2>/dev/null || true)
  if [ -n "$guardian" ]; then
    kill $guardian 2>/dev/null || true
  elif [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
  fi
  local i
  for i in $(seq 1 50); do
    if [ -z "$server" ] || ! kill -0 "$server" 2>/dev/null; then
      break
    fi
    sleep 0.2
  done
  if [ -n "$server" ]; then
    kill -KILL "$server" 2>/dev/null || true
  fi
  rm -rf "$folder"
  KELVARO_FB_INSTANCE=
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  kelvaro_start_firebird_server
  echo "Stop it with: kill \$(pgrep -f 'fbguard -daemon -forever -pidfile $KELVARO_FB_INSTANCE/firebird.pid');" \
       "rm -rf $KELVARO_FB_INSTANCE"
fi
