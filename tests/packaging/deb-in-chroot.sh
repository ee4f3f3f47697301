#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages (scripts/package) and installs them with apt into a clean
# Debian 12 root, the way a user would, then runs the installed programs there:
#   tests/packaging/deb-in-chroot.sh [BUILD_DIR]     (default: build-deb/; needs root)
# quarneld goes in alone first (it must bring no Qt), then quarnel beside it; both are
# purged; last, the one package of earlier releases is upgraded to the two.
set -euo pipefail
QUARNEL_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$QUARNEL_ROOT/tests/packaging/debian_root.sh"
build=$(realpath -m "${1:-$QUARNEL_ROOT/build-deb}")
suite=bookworm
started=$(date +%s)

say() { echo "== $* ($(($(date +%s) - started)) s)"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"
for tool in debootstrap cpack dpkg-deb dpkg-shlibdeps unshare; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

say "building the packages in $build"
"$QUARNEL_ROOT/scripts/package" "$build" >/dev/null
engine_deb=$(ls "$build"/quarneld_*.deb)
window_deb=$(ls "$build"/quarnel_*.deb 2>/dev/null || true)
for deb in $engine_deb $window_deb; do
  dpkg-deb --field "$deb" Package Version Installed-Size Depends Breaks Replaces
done

work=$(mktemp -d "$QUARNEL_ROOT/build/deb-root.XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/root"
debian_root_create "$suite" "$root"
cp $engine_deb $window_deb "$root/tmp/"
in_root "$root" apt-get update -qq
apt_install() {
  in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "$@" >"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt-get install $* failed"; }
}

say "installing quarneld alone"
apt_install "/tmp/$(basename "$engine_deb")"
grep -E '^After this operation' "$work/apt.log" || true
in_root "$root" dpkg-query -W -f '${Package} ${Version} ${Status}\n' quarneld
qt=$(in_root "$root" dpkg-query -W -f '${Package}\n' | grep -E '^(libqt6|qt6-)' || true)
[ -z "$qt" ] || fail "quarneld brought Qt with it:"$'\n'"$qt"

say "running the installed engine"
in_root "$root" quarneld --version
in_root "$root" quarneld --sensors | tee "$work/sensors.txt"
grep -q '^Adapter: sensor provider' "$work/sensors.txt" ||
  fail "the installed quarneld did not load the installed sensor provider"
in_root "$root" quarneld --sensors --json >"$work/sensors.json"
grep -Eq '^  "deviceCount": [1-9]' "$work/sensors.json" || fail "quarneld --sensors --json found no device"
in_root "$root" quarneld --list-ports
in_root "$root" sh -c 'man -w quarneld 2>/dev/null || ls /usr/share/man/man1/quarneld.1.gz'

if [ -n "$window_deb" ]; then
  say "installing quarnel beside it"
  apt_install "/tmp/$(basename "$window_deb")"
  grep -E '^After this operation' "$work/apt.log" || true
  # The window draws its pictures from the installed Resources/. The version window shows
  # no sensor value, so it must come out exactly as the build tree draws it.
  mkdir -m 0700 "$root/tmp/runtime"
  in_root "$root" env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime \
    quarnel --render /tmp/render --config-dir /tmp/config
  mkdir -m 0700 "$work/runtime"
  env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    "$build/bin/quarnel" --render "$work/render" --config-dir "$work/config"
  ls "$root/tmp/render"
  cmp "$root/tmp/render/version.png" "$work/render/version.png" ||
    fail "the installed quarnel draws its version window differently from the build tree"
  # The Wayland platform the window needs where there is no X server came with it.
  in_root "$root" sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so' >/dev/null ||
    fail "the Wayland platform plugin is not installed"
fi

say "purging the packages"
in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quarnel quarneld >/dev/null
for gone in /usr/bin/quarneld /usr/bin/quarnel /lib/udev/rules.d/70-quarnel.rules /usr/share/doc/quarneld; do
  [ ! -e "$root$gone" ] || fail "$gone is still there after the purge"
done
[ ! -L "$root/etc/fonts/conf.d/30-quarnel-cjk-alias.conf" ] || fail "the font link is still there"

if [ -n "$window_deb" ]; then
  # Earlier releases were one package, quarnel, holding every file the two hold now.
  say "upgrading from the single package"
  old="$work/old"
  mkdir -p "$old/DEBIAN"
  dpkg-deb -x "$engine_deb" "$old"
  dpkg-deb -x "$window_deb" "$old"
  depends=$( (dpkg-deb --field "$engine_deb" Depends; dpkg-deb --field "$window_deb" Depends) |
    tr ',' '\n' | sed 's/^ *//' | grep -v '^quarneld ' | sort -u | paste -sd, | sed 's/,/, /g')
  cat >"$old/DEBIAN/control" <<CONTROL
Package: quarnel
Version: 3.0.0.3-1
Architecture: $(dpkg-deb --field "$window_deb" Architecture)
Maintainer: $(dpkg-deb --field "$window_deb" Maintainer)
Depends: $depends
Description: companion program for the USB sensor display
 The single package of earlier releases.
CONTROL
  dpkg-deb --root-owner-group -Zgzip -b "$old" "$root/tmp/quarnel-single.deb" >/dev/null
  apt_install /tmp/quarnel-single.deb
  apt_install "/tmp/$(basename "$engine_deb")" "/tmp/$(basename "$window_deb")"
  in_root "$root" dpkg-query -W -f '${Package} ${Version} ${Status}\n' quarnel quarneld
  for file in /usr/bin/quarneld /usr/bin/quarnel-display-sim /usr/lib/udev/rules.d/70-quarnel.rules; do
    owner=$(in_root "$root" dpkg -S "$file" | cut -d: -f1)
    [ "$owner" = quarneld ] || fail "$file belongs to '$owner' after the upgrade"
  done
  in_root "$root" quarneld --version >/dev/null
  in_root "$root" env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime quarnel --version >/dev/null
fi

say "the packages install, run, upgrade and purge cleanly on Debian $suite"
