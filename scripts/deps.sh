# SPDX-License-Identifier: MIT
# Debian 12 packages the panel needs to build, test and run. Sourced by the other scripts.
# librsvg2-bin draws the icon's bitmaps; desktop-file-utils, appstream, groff-base, dpkg-dev and
# file check the desktop files and manual pages and build the .deb, lintian checks it.
# g++-mingw-w64-x86-64-posix compiles the Windows sources (syntax only); xvfb and libxcb1-dev
# run the benchmark's quick mode. The chrony test runs chronyd and chronyc unpacked from
# chrony's package, never installed: it needs their libraries (libcap2 to libseccomp2), not chrony.
HORAVANE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-svg-dev qt6-qpa-plugins
  libgl-dev
  fonts-liberation2 fonts-dejavu-core
  dbus python3-dbusmock
  util-linux
  librsvg2-bin
  desktop-file-utils appstream groff-base dpkg-dev file lintian
  g++-mingw-w64-x86-64-posix
  xvfb libxcb1-dev
  libcap2 libedit2 libgnutls30 libnettle8 libseccomp2
)

# Installs whatever of the list is missing; asks for sudo only when not root.
horavane_install_deps() {
  local missing=()
  for p in "${HORAVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}
