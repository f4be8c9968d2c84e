#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the .deb from a build folder, unpacks it into a scratch root and runs what it installed.
# Usage: check-package.sh BUILD_DIR VERSION
set -euo pipefail
build_dir=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack did not make the package"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}
echo "== $(basename "$deb")"
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Depends Description

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
# Found by dpkg-shlibdeps from the libraries the programs link.
for lib in libqt6widgets6 libqt6serialport6 libqt6dbus6 libqt6svg6 libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
dpkg-deb -f "$deb" Description | grep -q dialout || fail "the description does not mention dialout"

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/horavane3 usr/bin/horavane3-clocksim \
  usr/share/applications/org.horavane.Horavane3.desktop \
  usr/share/metainfo/org.horavane.Horavane3.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.horavane.Horavane3.svg \
  usr/share/man/man1/horavane3.1.gz usr/share/man/man1/horavane3-clocksim.1.gz \
  usr/share/doc/horavane3/copyright; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done

# The chrony examples: in the doc folder, and nothing that systemd, udev or chrony would read.
for f in horavane3.conf chrony-service-horavane3.conf horavane3-feed.service; do
  [ -f "$root/usr/share/doc/horavane3/examples/$f" ] || fail "the package lacks the example $f"
done
for active in etc lib/systemd usr/lib/systemd lib/udev usr/lib/udev; do
  [ ! -e "$root/$active" ] || fail "the package installs /$active, active on install"
done

got=$("$root/usr/bin/horavane3" --version) || fail "installed horavane3 --version failed"
[ "$got" = "horavane3 $version" ] || fail "horavane3 --version says '$got'"
got=$("$root/usr/bin/horavane3-clocksim" --version) || fail "installed simulator --version failed"
[ "$got" = "horavane3-clocksim $version" ] || fail "horavane3-clocksim --version says '$got'"
echo "installed horavane3 and horavane3-clocksim report version $version"
