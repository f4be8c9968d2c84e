#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package's systemd files as systemd reads them: the feed's template unit and the chrony
# drop-in parse without a word, the unit's sandbox rates below 2.0 ("SAFE" or "OK"), and the
# user and group the sysusers file makes are the ones the unit runs as and the drop-in hands
# chrony's sockets to. Exit 77, a skip, without systemd-analyze.
# Usage: check-units.sh SOURCE_DIR PROGRAM
set -euo pipefail
source_dir=$1
program=$2
if ! command -v systemd-analyze > /dev/null; then
  echo "SKIP: systemd-analyze is not installed"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
examples=$source_dir/packaging/examples
unit=$examples/horavane3-feed@.service
dropin=$examples/chrony-service-horavane3.conf
sysusers=$source_dir/packaging/horavane3.sysusers
echo "== $(systemd-analyze --version | head -n1)"

# verify wants the program the unit starts: the one just built stands in for /usr/bin's. It
# answers a setting it cannot parse with "ignoring" and status 0, so any word from it fails.
sed "s|/usr/bin/horavane3 |$program |" "$unit" > "$scratch/horavane3-feed@.service"
grep -q "^ExecStart=$program " "$scratch/horavane3-feed@.service" ||
  fail "the unit does not start /usr/bin/horavane3"
out=$(systemd-analyze verify --man=no "$scratch/horavane3-feed@.service" 2>&1) ||
  fail "systemd-analyze verify refuses the unit: $out"
[ -z "$out" ] || fail "systemd-analyze verify on the unit: $out"
echo "verify: the unit parses without a word"

# The drop-in, on a stand-in for chrony's own unit.
mkdir "$scratch/chrony.service.d"
printf '[Service]\nType=forking\nExecStart=/bin/true\n' > "$scratch/chrony.service"
cp "$dropin" "$scratch/chrony.service.d/horavane3.conf"
out=$(systemd-analyze verify --man=no "$scratch/chrony.service" 2>&1) ||
  fail "systemd-analyze verify refuses chrony's unit with the drop-in: $out"
[ -z "$out" ] || fail "systemd-analyze verify on the drop-in: $out"
echo "verify: the chrony drop-in parses without a word"

# The rating is out of 100 inside: 19 is 1.9.
report=$(systemd-analyze security --offline=true --no-pager --threshold=19 \
  "$scratch/horavane3-feed@.service" 2>&1) && rated=0 || rated=$?
grep -E '^✗' <<< "$report" || true
overall=$(grep 'Overall exposure level' <<< "$report") || fail "no rating: $report"
echo "$overall"
[ "$rated" -eq 0 ] || fail "the unit rates 2.0 or above"

# One name throughout: the user and group the package makes, the unit's, the socket's group.
made=$(sed -n 's/^u \([^ ]*\) .*/\1/p' "$sysusers")
[ "$made" = _horavane3 ] || fail "the sysusers file makes '$made', not _horavane3"
grep -qx "User=$made" "$unit" || fail "the unit does not run as $made"
grep -qx "Group=$made" "$unit" || fail "the unit's group is not $made"
grep -q "chgrp $made " "$dropin" || fail "the drop-in does not hand the socket to $made"
grep -q 'chmod 0660 ' "$dropin" || fail "the drop-in does not make the socket 0660"
! grep -qE '^[^#]*dialout' "$dropin" || fail "the drop-in hands something to dialout"
echo "user and group $made: made by sysusers, run as by the unit, given chrony's socket"

# What systemd-sysusers makes of the file, in an empty root.
mkdir -p "$scratch/root/etc" "$scratch/root/usr/lib/sysusers.d"
cp "$sysusers" "$scratch/root/usr/lib/sysusers.d/horavane3.conf"
out=$(systemd-sysusers --dry-run --root="$scratch/root" 2>&1) || fail "systemd-sysusers: $out"
echo "$out"
grep -q "Creating group '$made'" <<< "$out" || fail "systemd-sysusers makes no group $made"
grep -q "Creating user '$made'" <<< "$out" || fail "systemd-sysusers makes no user $made"
