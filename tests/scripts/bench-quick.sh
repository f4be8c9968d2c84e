#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/bench in its quick form, on the programs of this build: a smoke test of the script.
# It must run to its end and print its table; the figures in it are not judged here.
# Usage: bench-quick.sh SOURCE_DIR BUILD_DIR BENCH_BUILD_DIR
set -euo pipefail
src=$1
build=$2
bench_build=$3
if ! command -v Xvfb > /dev/null; then
  echo "SKIP: Xvfb is not installed (Debian package xvfb)"
  exit 77
fi
if [ -z "$bench_build" ]; then
  echo "SKIP: the benchmark's programs were not built (xcb development files missing)"
  exit 77
fi
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$src/scripts/bench" --only startup --runs 3 --panel-build "$build" \
  --bench-build "$bench_build" 2>&1) || { echo "$out"; fail "scripts/bench ended with an error"; }
echo "$out"
grep -q '^Horavane 3 against a bare Qt window' <<< "$out" || fail "no table title"
grep -qE '^ +bare window +panel +ratio$' <<< "$out" || fail "no column heads"
for row in 'start-up to mapped window, ms \(median of 3\)' 'RSS, MB \(median of 3\)'; do
  grep -qE "^$row +[0-9.]+ +[0-9.]+ +[0-9.]+x$" <<< "$out" || fail "no row matching '$row'"
done
echo "scripts/bench ran and printed its table"
