#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compiles, without linking, every source of src/ that a Windows build compiles, with Debian's
# MinGW-w64 cross compiler against the installed Qt headers: the compiler defines _WIN32, so Qt
# defines Q_OS_WIN and every Windows branch is taken. Fails on any error (and, as the build does,
# on any warning when the build treats warnings as errors). Exit 77, a skip, when the cross
# compiler is not installed.
# Usage: check-windows-sources.sh SOURCE_DIR BUILD_DIR QT_HEADERS [WARNING_OPTION...]
set -euo pipefail
src=$1
build=$2
qt=$3
shift 3
warnings=("$@")
cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" > /dev/null; then
  echo "SKIP: $cxx is not installed (Debian package g++-mingw-w64-x86-64-posix)"
  exit 77
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
cmake -DSOURCE_DIR="$src" -DOUTPUT="$list" -P "$(dirname "$0")/windows-sources.cmake"
mapfile -t sources < "$list"
[ ${#sources[@]} -gt 0 ] || { echo "FAIL: no sources listed" >&2; exit 1; }

# What Qt's CMake gives a Windows target, and the modules src/ links.
flags=(-std=c++17 -fsyntax-only "${warnings[@]}"
  -DUNICODE -D_UNICODE -DWIN32 -DWIN64 -DMINGW_HAS_SECURE_API=1 -DQT_NO_DEBUG
  -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_SERIALPORT_LIB -DQT_DBUS_LIB -DQT_SVG_LIB
  -I "$src/src" -I "$build/generated" -isystem "$qt")
for module in QtCore QtGui QtWidgets QtSerialPort QtDBus QtSvg; do
  flags+=(-isystem "$qt/$module")
done

echo "$("$cxx" --version | head -n1), Qt headers $qt: ${#sources[@]} sources"
export cxx
failed=$(printf '%s\n' "${sources[@]}" |
  xargs -d '\n' -P "$(nproc)" -I{} sh -c 'f=$0; "$cxx" "$@" "$f" > /dev/null 2>&1 || echo "$f"' \
    {} "${flags[@]}")
if [ -n "$failed" ]; then
  # Again one by one, so the errors read in order.
  while read -r f; do
    echo "== ${f#"$src"/}"
    "$cxx" "${flags[@]}" "$f" 2>&1 || true
  done <<< "$failed"
  echo "FAIL: $(wc -l <<< "$failed") of ${#sources[@]} sources do not compile for Windows" >&2
  exit 1
fi
printf '  %s\n' "${sources[@]#"$src"/}"
echo "all ${#sources[@]} compile for Windows"
