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
dpkg-deb -f "$deb" Package Version Depends Suggests Description

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
# Found by dpkg-shlibdeps from the libraries the programs link. (Qt SVG is not among them: the
# pictures are drawn from their SVG files at build time.)
for lib in libqt6widgets6 libqt6serialport6 libqt6dbus6 libc6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# Qt loads its X11 platform plugin at run time; whichever package holds it here must be named.
plugin=$(find /usr/lib -path '*/qt6/plugins/platforms/libqxcb.so' -print -quit)
[ -n "$plugin" ] || fail "Qt's X11 platform plugin is not installed here"
owner=$(dpkg-query --search "$plugin" | head -n1 | cut -d: -f1)
[[ ", $depends," == *", $owner"[\ ,]* ]] || fail "Depends lacks $owner ($plugin): $depends"
echo "Depends names $owner, which holds $plugin"
# Fields read whole first: under pipefail, a grep -q that stops at its first match could fail
# the pipeline by cutting off the writer.
maintainer=$(dpkg-deb -f "$deb" Maintainer)
description=$(dpkg-deb -f "$deb" Description)
grep -qE '^[^<]+ <[^@ ]+@[^> ]+>$' <<<"$maintainer" ||
  fail "the Maintainer has no e-mail address: $(dpkg-deb -f "$deb" Maintainer)"
grep -q dialout <<<"$description" || fail "the description does not mention dialout"
grep -q _horavane3 <<<"$description" ||
  fail "the description does not say who may feed chrony"
[[ ", $(dpkg-deb -f "$deb" Suggests)," == *", chrony,"* ]] ||
  fail "the package does not suggest chrony: $(dpkg-deb -f "$deb" Suggests)"

root=$scratch/root
dpkg -x "$deb" "$root"
for f in usr/bin/horavane3 usr/bin/horavane3-clocksim \
  usr/share/applications/org.horavane.Horavane3.desktop \
  usr/share/metainfo/org.horavane.Horavane3.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.horavane.Horavane3.svg \
  usr/share/man/man1/horavane3.1.gz usr/share/man/man1/horavane3-clocksim.1.gz \
  usr/share/doc/horavane3/copyright usr/share/doc/horavane3/changelog.gz \
  usr/share/doc/horavane3/guide.md.gz usr/lib/sysusers.d/horavane3.conf; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done

# The chrony examples: in the doc folder, and nothing that systemd, udev or chrony would read.
for f in horavane3.conf chrony-service-horavane3.conf horavane3-feed@.service; do
  [ -f "$root/usr/share/doc/horavane3/examples/$f" ] || fail "the package lacks the example $f"
done
for active in etc lib/systemd usr/lib/systemd lib/udev usr/lib/udev; do
  [ ! -e "$root/$active" ] || fail "the package installs /$active, active on install"
done

# Hardened and stripped as Debian's own programs are (lintian reports these as hints only).
for program in horavane3 horavane3-clocksim; do
  bin=$root/usr/bin/$program
  # Read whole first: grep -q would end a pipe early, which pipefail counts as a failure.
  kind=$(file -b "$bin")
  sections=$(readelf -S -W "$bin")
  header=$(readelf -h "$bin")
  segments=$(readelf -l -W "$bin")
  dynamic=$(readelf -d -W "$bin")
  symbols=$(readelf --dyn-syms -W "$bin")
  [[ $kind == *", stripped"* ]] || fail "$program is not stripped: $kind"
  ! grep -qE ' \.comment ' <<< "$sections" || fail "$program keeps its .comment section"
  grep -q 'DYN (Position-Independent Executable' <<< "$header" || fail "$program is no PIE"
  grep -q GNU_RELRO <<< "$segments" || fail "$program has no RELRO segment"
  grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<< "$dynamic" || fail "$program binds lazily"
  grep -qE '__[a-z_]+_chk@' <<< "$symbols" || fail "$program uses no fortified call"
  grep -q __stack_chk_fail <<< "$symbols" || fail "$program has no stack protector"
done
echo "both programs stripped, PIE, full RELRO, fortified, stack-protected"

# The guide, whole, with each picture it shows beside it as in docs/, and no picture it does not.
docs=$(dirname "$0")/../../docs
doc=$root/usr/share/doc/horavane3
zcat "$doc/guide.md.gz" | cmp -s - "$docs/guide.md" ||
  fail "/usr/share/doc/horavane3/guide.md.gz is not docs/guide.md"
guide=$(cat "$docs/guide.md")
pictures=$(grep -oE '\]\([^):]+\.png\)' <<< "$guide" | sed 's/^](//; s/)$//' | sort -u)
[ -n "$pictures" ] || fail "no picture found in the guide (it shows several)"
for picture in $pictures; do
  [ -f "$doc/$picture" ] || fail "the package lacks the guide's picture $picture"
  cmp -s "$doc/$picture" "$docs/$picture" || fail "the package's $picture is not docs/$picture"
done
for installed in "$doc"/*.png; do
  grep -qxF "$(basename "$installed")" <<< "$pictures" ||
    fail "the package installs $(basename "$installed"), which the guide does not show"
done
echo "the guide is installed with its $(wc -w <<< "$pictures") pictures"

# The manual pages point at the guide, and every documentation path they name is installed.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  text=$(zcat "$page")
  grep -qF /usr/share/doc/horavane3/guide.md.gz <<< "$text" ||
    fail "$(basename "$page") does not point at the guide"
  named=$(grep -oE '/usr/share/doc/horavane3[^ ]*' <<< "$text" | sed 's/\\-/-/g; s/\\%//g; s/[,.;)]*$//' |
    sort -u)
  for path in $named; do
    [ -e "$root$path" ] || fail "$(basename "$page") names $path, which the package lacks"
  done
done

# The postinst makes the user and group _horavane3 at once, in the root dpkg works on, once.
dpkg-deb -e "$deb" "$scratch/control"
postinst=$scratch/control/postinst
[ -x "$postinst" ] || fail "the package has no executable postinst"
mkdir -p "$root/etc"
echo 'root:x:0:0:root:/root:/bin/bash' > "$root/etc/passwd"
printf 'root:x:0:\ndialout:x:20:\n' > "$root/etc/group"
if command -v systemd-sysusers > /dev/null; then
  for run in first again; do
    DPKG_ROOT=$root "$postinst" configure || fail "the postinst failed, run $run"
  done
  user=$(grep '^_horavane3:' "$root/etc/passwd") || fail "the postinst made no user _horavane3"
  [ "$(grep -c '^_horavane3:' "$root/etc/passwd")" -eq 1 ] || fail "_horavane3 made twice"
  IFS=: read -r _ _ uid gid _ _ shell <<< "$user"
  [ "$uid" -lt 1000 ] || fail "_horavane3 is no system user (uid $uid)"
  [ "$shell" = /usr/sbin/nologin ] || fail "_horavane3 may log in ($shell)"
  grep -q "^_horavane3:x:$gid:" "$root/etc/group" || fail "the group _horavane3 is not the user's"
  echo "postinst: $user"
else
  echo "postinst not run: systemd-sysusers is not installed here"
fi

[ "$(zcat "$root/usr/share/doc/horavane3/changelog.gz" | sed -n 1p)" = \
  "horavane3 ($version) unstable; urgency=medium" ] ||
  fail "the changelog does not start with version $version"

got=$("$root/usr/bin/horavane3" --version) || fail "installed horavane3 --version failed"
[ "$got" = "horavane3 $version" ] || fail "horavane3 --version says '$got'"
got=$("$root/usr/bin/horavane3-clocksim" --version) || fail "installed simulator --version failed"
[ "$got" = "horavane3-clocksim $version" ] || fail "horavane3-clocksim --version says '$got'"
echo "installed horavane3 and horavane3-clocksim report version $version"
