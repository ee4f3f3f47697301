#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Quarnel need, when missing.
# Sourced by scripts/run and scripts/test; safe to run again.
set -euo pipefail

QUARNEL_SUDO=()
[ "$(id -u)" -ne 0 ] && QUARNEL_SUDO=(sudo)

# What building and running need.
QUARNEL_PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  qt6-l10n-tools qt6-tools-dev libxcb1-dev qt6-wayland libwayland-dev
  libhidapi-dev libudev-dev libsystemd-dev
  fonts-noto-cjk fontconfig
  dpkg-dev help2man
)
# What only the tests need: sanitizer and fuzzing runtimes, the format check, mock system
# services, emulated USB, X and Wayland servers (sway, mutter) with a tray, the screen
# reader's bus, the packaging checks. Running the program never installs these.
QUARNEL_TEST_PACKAGES=(
  clang clang-format
  python3-dbusmock
  umockdev gir1.2-umockdev-1.0 python3-gi
  xvfb xauth x11-utils imagemagick trayer dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  sway waybar wayvnc grim mutter
  desktop-file-utils udev systemd
  debootstrap lintian appstream
)

# The sanitizer and fuzzing runtime is versioned like the release's clang (14 on Debian 12,
# 19 on Debian 13): the version the release's `clang` package depends on.
quarnel_clang_runtime() {
  local version
  version=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
  [ -n "$version" ] || { echo "no clang in this release's package lists" >&2; return 1; }
  echo "libclang-rt-$version-dev"
}

# quarnel_install_deps [test]: what building and running need, and with `test` what the
# tests need as well.
quarnel_install_deps() {
  local wanted=("${QUARNEL_PACKAGES[@]}")
  if [ "${1:-}" = test ]; then
    # A fresh root may have no package lists yet to look the runtime up in.
    [ -n "$(ls /var/lib/apt/lists/ 2>/dev/null | grep -v -e lock -e partial -e auxfiles)" ] ||
      "${QUARNEL_SUDO[@]}" apt-get update -qq
    wanted+=("${QUARNEL_TEST_PACKAGES[@]}" "$(quarnel_clang_runtime)")
  fi
  local missing=()
  for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  "${QUARNEL_SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${QUARNEL_SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# configure DIR [cmake args...]: configures a Ninja build tree once, reconfigures when asked.
quarnel_configure() {
  local dir=$1; shift
  cmake -S "$QUARNEL_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
