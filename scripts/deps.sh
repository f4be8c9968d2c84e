# SPDX-License-Identifier: MIT
# Debian 12 packages, in two sets. Sourced by the other scripts.
#
# The run set: what building the panel and the simulator and running the demo need
# (scripts/run-panel). Qt's X11 platform plugin comes with qt6-base-dev's libqt6gui6; libgl-dev
# is what Qt's CMake files ask for; the fonts draw the panel; dbus and python3-dbusmock give the
# demo its private bus with a mock time service, util-linux its setpriv.
HORAVANE_RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-svg-dev
  libgl-dev
  fonts-liberation2 fonts-dejavu-core
  dbus python3-dbusmock
  util-linux
)

# The test set: the run set and what the whole suite adds (scripts/run-tests, .ci/run,
# scripts/bench). qt6-qpa-plugins adds Qt's VNC platform plugin. librsvg2-bin draws the icon's
# bitmaps; desktop-file-utils, appstream, groff-base, dpkg-dev and file check the desktop files
# and manual pages and build the .deb, lintian checks it. g++-mingw-w64-x86-64-posix compiles
# the Windows sources (syntax only); xvfb and libxcb1-dev run the benchmark's quick mode. The
# chrony test runs chronyd and chronyc unpacked from chrony's package, never installed: it needs
# their libraries (libcap2 to libseccomp2), not chrony.
HORAVANE_TEST_PACKAGES=(
  "${HORAVANE_RUN_PACKAGES[@]}"
  qt6-qpa-plugins
  librsvg2-bin
  desktop-file-utils appstream groff-base dpkg-dev file lintian
  g++-mingw-w64-x86-64-posix
  xvfb libxcb1-dev
  libcap2 libedit2 libgnutls30 libnettle8 libseccomp2
)

# Installs whatever of a set is missing: `horavane_install_deps run`, or `horavane_install_deps
# test` (the default). Asks for sudo only when not root.
horavane_install_deps() {
  case "${1:-test}" in
    run) local -n wanted=HORAVANE_RUN_PACKAGES ;;
    test) local -n wanted=HORAVANE_TEST_PACKAGES ;;
    *) echo "horavane_install_deps: no package set '$1' (run or test)" >&2; return 2 ;;
  esac
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}
