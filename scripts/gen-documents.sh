#!/bin/bash
# Generates a SQLite database of the program holding COUNT issued documents (with buyers and
# payment rows) for benchmarks and for trying the documents table by hand.
#   scripts/gen-documents.sh FILE COUNT [END-DATE]
# Builds the generator in build-bench/ (the benchmarks' build folder) when it is missing.
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 FILE COUNT [END-DATE yyyy-mm-dd]" >&2
    exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BENCH_BUILD:-$root/build-bench}"
if [ ! -x "$build/bin/kv_gen_documents" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --target kv_gen_documents -j2 >/dev/null
fi
exec "$build/bin/kv_gen_documents" "$@"
