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
#
# The server offers TLS with a certificate made here by openssl in DIR/tls: ca.pem is the authority
# that signed server.pem (for 127.0.0.1 and localhost), other-ca.pem an unrelated authority. The
# user kvtls (same rights as kvtest) may connect only over TLS. Private keys never leave DIR/tls.
set -euo pipefail

cmd=${1:-}
dir=${2:-${KV_MARIADB_DIR:-$PWD/mariadb-test}}
port=${3:-${KV_MARIADB_PORT:-33307}}
test_user=${KV_MARIADB_USER:-kvtest}
test_pass=${KV_MARIADB_PASSWORD:-kvtest}
tls_user=${KV_MARIADB_TLS_USER:-kvtls}
tls_pass=${KV_MARIADB_TLS_PASSWORD:-kvtls}

datadir=$dir/data
sock=$dir/mysqld.sock
pidfile=$dir/mariadbd.pid
logfile=$dir/mariadbd.log
rootpw=$dir/root.pw
tlsdir=$dir/tls

die() { echo "mariadb-test-server: $*" >&2; exit 1; }

command -v openssl >/dev/null 2>&1 || die "openssl not found (install the package openssl)"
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

# True when the certificates exist and stay valid for at least another day.
tls_ready() {
  local f
  for f in ca.pem ca.key server.pem server.key other-ca.pem; do [ -s "$tlsdir/$f" ] || return 1; done
  openssl x509 -checkend 86400 -noout -in "$tlsdir/server.pem" >/dev/null 2>&1 &&
    openssl x509 -checkend 86400 -noout -in "$tlsdir/ca.pem" >/dev/null 2>&1
}

make_tls() {
  rm -rf "$tlsdir"
  mkdir -p "$tlsdir"
  chmod 700 "$tlsdir"
  (
    umask 077
    cd "$tlsdir"
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 825 -subj "/CN=kalVERO test CA" \
      -keyout ca.key -out ca.pem
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 825 -subj "/CN=kalVERO other CA" \
      -keyout other-ca.key -out other-ca.pem
    openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=127.0.0.1" -keyout server.key -out server.csr
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
    openssl x509 -req -sha256 -days 825 -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
      -extfile server.ext -out server.pem
    rm -f server.csr server.ext ca.srl other-ca.key
    chmod 644 ca.pem other-ca.pem server.pem
  ) >"$dir/tls.log" 2>&1 || die "openssl could not make the test certificates, see $dir/tls.log"
}

# Accounts are (re)made at every start, so that a data folder of an older run gets new ones too.
make_accounts() {
  root_sql "
    CREATE DATABASE IF NOT EXISTS kvtest DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci;
    CREATE USER IF NOT EXISTS '$test_user'@'127.0.0.1' IDENTIFIED BY '$test_pass';
    CREATE USER IF NOT EXISTS '$test_user'@'localhost' IDENTIFIED BY '$test_pass';
    GRANT ALL PRIVILEGES ON \`kvtest\`.* TO '$test_user'@'127.0.0.1', '$test_user'@'localhost';
    GRANT ALL PRIVILEGES ON \`kvt\\_%\`.* TO '$test_user'@'127.0.0.1', '$test_user'@'localhost';
    CREATE USER IF NOT EXISTS '$tls_user'@'127.0.0.1' IDENTIFIED BY '$tls_pass';
    ALTER USER '$tls_user'@'127.0.0.1' REQUIRE SSL;
    GRANT ALL PRIVILEGES ON \`kvtest\`.* TO '$tls_user'@'127.0.0.1';
    GRANT ALL PRIVILEGES ON \`kvt\\_%\`.* TO '$tls_user'@'127.0.0.1';
    FLUSH PRIVILEGES;" || die "could not create the test users"
}

has_tls() {
  [ "$(mariadb --no-defaults --socket="$sock" --user=root --password="$(cat "$rootpw")" -N -B \
        -e "SELECT @@have_ssl" 2>/dev/null)" = "YES" ]
}

start() {
  mkdir -p "$dir"
  if alive && tls_ready && has_tls; then
    make_accounts
    echo "mariadb-test-server: already running (pid $(server_pid), port $port)"
    return 0
  fi
  # A server of an older run without TLS, or with certificates about to expire.
  alive && stop
  tls_ready || make_tls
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
    --ssl-ca="$tlsdir/ca.pem" --ssl-cert="$tlsdir/server.pem" --ssl-key="$tlsdir/server.key" \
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
  fi
  alive || die "the server does not answer, see $logfile"
  has_tls || die "the server does not offer TLS, see $logfile"
  make_accounts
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
