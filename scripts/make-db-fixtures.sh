#!/usr/bin/env bash
# Regenerates tests/data/storage/{sqlite,mysql}_vN.sql, the databases of every older version that
# the upgrade tests start from. Usage: scripts/make-db-fixtures.sh [BUILD_DIR]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
port=${KV_MARIADB_PORT:-33399}
dir=$build/mariadb-fixtures
cmake --build "$build" --target kv_make_db_fixtures -j2
bash "$src/scripts/mariadb-test-server.sh" start "$dir" "$port"
trap 'bash "$src/scripts/mariadb-test-server.sh" stop "$dir" "$port"' EXIT
KV_MARIADB_HOST=127.0.0.1 KV_MARIADB_PORT=$port KV_MARIADB_USER=kvtest KV_MARIADB_PASSWORD=kvtest \
  "$build/bin/kv_make_db_fixtures" "$src/tests/data/storage"
