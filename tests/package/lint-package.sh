#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the .deb from a build folder and runs lintian on it, pedantic and with its hints shown:
# any error (E:) or warning (W:) fails. Exit 77, a skip, when lintian is not installed.
# Usage: lint-package.sh BUILD_DIR
set -euo pipefail
build_dir=$1
if ! command -v lintian > /dev/null; then
  echo "SKIP: lintian is not installed"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack did not make the package" >&2; exit 1; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb" >&2; exit 1; }

echo "== lintian $(lintian --version | awk '{print $NF}') on $(basename "${debs[0]}")"
# lintian's own status counts errors only; the tags are read instead.
report=$(lintian --info --display-info --pedantic --tag-display-limit 0 "${debs[0]}" 2>&1) || true
echo "${report:-(no tags)}"
if grep -qE '^[EW]: ' <<< "$report"; then
  echo "FAIL: lintian reports errors or warnings" >&2
  exit 1
fi
echo "no errors or warnings"
