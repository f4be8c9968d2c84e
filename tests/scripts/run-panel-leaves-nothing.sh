#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/run-panel with a stand-in for the panel (HORAVANE_DEMO_PANEL), once without a session
# bus and once with one. The stand-in reports what it finds: a session bus that answers (the
# demo's own, or the one it was given), the mock time service on the private system bus, the
# simulator on Com1. Once run-panel has ended, no process it started may be left: all of them
# carry a tag in their environment, inherited from run-panel, and none may still run. The
# stand-in needs no display (Qt's offscreen platform stands for one); without any, run-panel
# refuses at once, before it installs or builds anything.
# Usage: run-panel-leaves-nothing.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
scratch=$(mktemp -d)
own_bus=
cleanup() {
  [ -z "$own_bus" ] || kill "$own_bus" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# "pid name" of every process whose environment carries the tag.
tagged() {
  local environ pid variables
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    # Read whole first: a grep -q ending the pipe early would count as no match under pipefail.
    variables=$({ tr '\0' '\n' < "$environ"; } 2> /dev/null) || continue
    if grep -qxF "HORAVANE_TEST_TAG=$1" <<< "$variables"; then
      echo "$pid $(cat "/proc/$pid/comm" 2> /dev/null)"
    fi
  done
}

cat > "$scratch/panel" << 'PANEL'
#!/bin/sh
{
  echo "session: ${DBUS_SESSION_BUS_ADDRESS:-none}"
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId \
    > /dev/null 2>&1 && echo "session bus answers"
  dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.timedate1 2> /dev/null |
    grep -q 'boolean true' && echo "time service on the system bus"
  [ -e "$XDG_CONFIG_HOME/HV7PANEL/ports/com1" ] && echo "simulator on com1"
} > "$HORAVANE_TEST_REPORT"
PANEL
chmod +x "$scratch/panel"

# A session bus of the test's own (untagged) for the second run.
dbus-daemon --session --address="unix:path=$scratch/session" --nofork --print-pid=3 \
  3> "$scratch/session.pid" &
own_bus=$!
for _ in $(seq 50); do [ -S "$scratch/session" ] && break; sleep 0.1; done
[ -S "$scratch/session" ] || fail "the test's own session bus did not start"

for case in without with; do
  echo "== run-panel $case a session bus"
  tag="horavane-run-panel-$$-$RANDOM-$case"
  report=$scratch/report-$case
  mkdir -p "$scratch/runtime-$case" "$scratch/tmp-$case"
  env=(env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen
    XDG_RUNTIME_DIR="$scratch/runtime-$case" TMPDIR="$scratch/tmp-$case"
    HORAVANE_TEST_TAG="$tag" HORAVANE_TEST_REPORT="$report" HORAVANE_DEMO_PANEL="$scratch/panel")
  [ "$case" = with ] && env+=(DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/session")
  "${env[@]}" "$src/scripts/run-panel" --panel-build "$build" > "$scratch/out-$case" 2>&1 ||
    { cat "$scratch/out-$case"; fail "run-panel ended with an error"; }
  cat "$scratch/out-$case"
  [ -f "$report" ] || fail "the stand-in panel did not run"
  cat "$report"
  grep -qx 'session bus answers' "$report" || fail "the panel had no session bus"
  if [ "$case" = with ]; then
    grep -qxF "session: unix:path=$scratch/session" "$report" || fail "the given session bus was not used"
  fi
  grep -qx 'time service on the system bus' "$report" || fail "no mock time service"
  grep -qx 'simulator on com1' "$report" || fail "no simulator on com1"

  left=
  for _ in $(seq 50); do
    left=$(tagged "$tag")
    [ -z "$left" ] && break
    sleep 0.1
  done
  if [ -n "$left" ]; then
    echo "$left"
    for pid in $(cut -d' ' -f1 <<< "$left"); do kill "$pid" 2> /dev/null || true; done
    fail "run-panel left these processes behind"
  fi
  echo "nothing left behind"
done

echo "== run-panel without a display"
# Stand-ins for what installs and builds: each call is written down.
mkdir -p "$scratch/bin"
for tool in apt-get sudo dpkg-query cmake; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$scratch/called" > "$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$scratch/bin:$PATH" \
  "$src/scripts/run-panel" > "$scratch/out-nodisplay" 2>&1 || status=$?
cat "$scratch/out-nodisplay"
[ "$status" -eq 1 ] || fail "run-panel without a display ended with status $status, not 1"
grep -q 'no display' "$scratch/out-nodisplay" || fail "run-panel did not say that there is no display"
if [ -e "$scratch/called" ]; then
  cat "$scratch/called"
  fail "run-panel installed or built before it refused"
fi
echo "refused at once"
