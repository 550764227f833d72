#!/usr/bin/env bash
# The T-SQL test engine for the SQL Server suites: Babelfish from ../shared/babelfish,
# with TLS on (a certificate for "localhost" signed by a test authority of its own).
#   engine.sh start DIR PORT      prints BBF_PORT=… BBF_USER=… BBF_PASSWORD=… BBF_DIR=… and
#                                 CA_FILE=… OTHER_CA_FILE=… (an authority that signed nothing)
#   engine.sh restart DIR         the server goes down and comes back (same port, same data)
#   engine.sh terminate DIR       the server ends every client connection
#   engine.sh lock-waits DIR      prints how many client sessions wait for a lock
#   engine.sh stop DIR            stops it and removes DIR
# TARVO_BABELFISH names the engine's folder (default: ../shared/babelfish from the repository).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
engine=${TARVO_BABELFISH:-$here/../../../shared/babelfish}
command=$1
dir=$2
run=()
[[ $(id -u) == 0 ]] && run=(runuser -u tarvo-bbf --)

pg() { "${run[@]}" "$dir/install/bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w "$@" >/dev/null; }
psql_admin() {
  local pg_port
  pg_port=$(sed -n 's/^port = \([0-9]*\)/\1/p' "$dir/data/postgresql.conf" | tail -1)
  "${run[@]}" "$dir/install/bin/psql" -h "$dir/run" -p "$pg_port" -U postgres -d babelfish_db -Atq -c "$1"
}

case $command in
start)
  port=$3
  settings=$("$engine/start" "$dir" "$port")
  eval "$settings"
  tls=$dir/tls
  mkdir -p "$tls"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tls/ca.key" -out "$tls/ca.pem" -days 30 \
    -subj "/CN=tarvo test authority" 2>/dev/null
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tls/other.key" -out "$tls/other.pem" -days 30 \
    -subj "/CN=tarvo other authority" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\n' >"$tls/ext.cnf"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -out "$tls/server.crt" -days 30 -extfile "$tls/ext.cnf" 2>/dev/null
  cp "$tls/server.crt" "$tls/server.key" "$dir/data/"
  chmod 600 "$dir/data/server.key"
  [[ ${#run[@]} -gt 0 ]] && chown tarvo-bbf "$dir/data/server.crt" "$dir/data/server.key"
  chmod 755 "$tls"; chmod 644 "$tls"/*.pem
  printf 'ssl = on\n' >>"$dir/data/postgresql.conf"
  pg restart
  echo "$settings CA_FILE='$tls/ca.pem' OTHER_CA_FILE='$tls/other.pem'"
  ;;
restart) pg restart ;;
lock-waits)
  psql_admin "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
  ;;
terminate)
  psql_admin "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity
              WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()" >/dev/null
  ;;
stop)
  "$engine/stop" "$dir" || true
  rm -rf "$dir"
  ;;
*) echo "usage: engine.sh start|restart|terminate|stop DIR [PORT]" >&2; exit 64 ;;
esac
