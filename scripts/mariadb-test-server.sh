#!/usr/bin/env bash
# A private MariaDB server for the tests: its own data folder, socket and port on 127.0.0.1,
# started without systemd and without any my.cnf (--no-defaults).
#
#   mariadb-test-server.sh start|stop|status [DIR] [PORT]
#
# DIR defaults to ./mariadb-test, PORT to 33307 (or $KV_MARIADB_PORT). `start` is idempotent: a
# server already running from DIR is kept. Root is reachable only through the socket in DIR with a
# random password kept in DIR/root.pw (mode 0600); the tests log in as the user kvtest, which may
# only touch the database kvtest and databases whose names begin with kvt_.
set -euo pipefail

cmd=${1:-}
dir=${2:-${KV_MARIADB_DIR:-$PWD/mariadb-test}}
port=${3:-${KV_MARIADB_PORT:-33307}}
test_user=${KV_MARIADB_USER:-kvtest}
test_pass=${KV_MARIADB_PASSWORD:-kvtest}

datadir=$dir/data
sock=$dir/mysqld.sock
pidfile=$dir/mariadbd.pid
logfile=$dir/mariadbd.log
rootpw=$dir/root.pw

die() { echo "mariadb-test-server: $*" >&2; exit 1; }

for tool in mariadbd mariadb-install-db mariadb mariadb-admin; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] ||
    die "$tool not found (install the packages mariadb-server and mariadb-client)"
done
MARIADBD=$(command -v mariadbd || echo /usr/sbin/mariadbd)

server_pid() {
  [ -f "$pidfile" ] || return 1
  local pid
  pid=$(cat "$pidfile" 2>/dev/null) || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  echo "$pid"
}

alive() {
  server_pid >/dev/null &&
    mariadb-admin --no-defaults --socket="$sock" --user=root --password="$(cat "$rootpw" 2>/dev/null)" \
      --connect-timeout=2 ping >/dev/null 2>&1
}

port_in_use() {
  ss -ltnH "sport = :$port" 2>/dev/null | grep -q .
}

root_sql() {
  mariadb --no-defaults --socket="$sock" --user=root --password="$(cat "$rootpw")" -e "$1"
}

start() {
  mkdir -p "$dir"
  if alive; then
    echo "mariadb-test-server: already running (pid $(server_pid), port $port)"
    return 0
  fi
  # A stale pid file of a dead server.
  rm -f "$pidfile" "$sock"
  port_in_use && die "port $port on 127.0.0.1 is taken by another program; choose another with KV_MARIADB_TEST_PORT"

  local fresh=0
  if [ ! -d "$datadir/mysql" ]; then
    rm -rf "$datadir"
    mkdir -p "$datadir"
    mariadb-install-db --no-defaults --datadir="$datadir" --user="$(id -un)" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
      die "mariadb-install-db failed, see $dir/install.log"
    fresh=1
  fi

  # Detached from the caller's terminal and pipes so that CTest does not wait for it.
  setsid "$MARIADBD" --no-defaults --user="$(id -un)" --datadir="$datadir" \
    --socket="$sock" --port="$port" --bind-address=127.0.0.1 --skip-name-resolve \
    --pid-file="$pidfile" --log-error="$logfile" \
    --character-set-server=utf8mb3 --collation-server=utf8mb3_unicode_ci \
    --skip-log-bin --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=0 \
    --innodb-doublewrite=0 --max-connections=200 \
    </dev/null >/dev/null 2>&1 &

  local i
  for i in $(seq 1 150); do
    if [ -S "$sock" ] && mariadb-admin --no-defaults --socket="$sock" --user=root \
         --password="$( [ $fresh = 1 ] && echo "" || cat "$rootpw" )" --connect-timeout=2 ping >/dev/null 2>&1; then
      break
    fi
    sleep 0.2
  done
  [ -S "$sock" ] || die "the server did not start, see $logfile"

  if [ $fresh = 1 ]; then
    # Root gets a random password known only to this folder; the test user is limited to
    # the test databases and may connect only over 127.0.0.1 or the socket.
    umask 077
    head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$rootpw"
    mariadb --no-defaults --socket="$sock" --user=root -e "
      ALTER USER 'root'@'localhost' IDENTIFIED BY '$(cat "$rootpw")';
      DELETE FROM mysql.global_priv WHERE User='root' AND Host<>'localhost';
      DELETE FROM mysql.global_priv WHERE User='';
      FLUSH PRIVILEGES;" || die "could not secure the root account"
    root_sql "
      CREATE DATABASE IF NOT EXISTS kvtest DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci;
      CREATE USER IF NOT EXISTS '$test_user'@'127.0.0.1' IDENTIFIED BY '$test_pass';
      CREATE USER IF NOT EXISTS '$test_user'@'localhost' IDENTIFIED BY '$test_pass';
      GRANT ALL PRIVILEGES ON \`kvtest\`.* TO '$test_user'@'127.0.0.1', '$test_user'@'localhost';
      GRANT ALL PRIVILEGES ON \`kvt\\_%\`.* TO '$test_user'@'127.0.0.1', '$test_user'@'localhost';
      FLUSH PRIVILEGES;" || die "could not create the test user"
  fi
  alive || die "the server does not answer, see $logfile"
  echo "mariadb-test-server: running (pid $(server_pid), port $port, socket $sock)"
}

stop() {
  local pid
  if ! pid=$(server_pid); then
    rm -f "$pidfile" "$sock"
    echo "mariadb-test-server: not running"
    return 0
  fi
  kill -TERM "$pid"
  local i
  for i in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile" "$sock"
  echo "mariadb-test-server: stopped"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  status) if alive; then echo "running (pid $(server_pid), port $port)"; else echo "not running"; exit 1; fi ;;
  *) echo "usage: $0 start|stop|status [DIR] [PORT]" >&2; exit 2 ;;
esac
