#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and installs it into a clean Debian 12 root with apt, the way a
# user would, then runs the installed programs there:
#   tests/packaging/deb-in-chroot.sh [BUILD_DIR]     (default: build/; needs root)
# BUILD_DIR is configured for the /usr prefix the package installs to. The bootstrapped
# root and the downloaded packages are kept under build/debootstrap-cache/, so a second run
# neither bootstraps nor downloads again.
set -euo pipefail
QUARNEL_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$QUARNEL_ROOT/build}")
cache="$QUARNEL_ROOT/build/debootstrap-cache"
# The archive is the one this machine's own apt uses (QUARNEL_DEBIAN_MIRROR overrides it).
host_archive() {
  {
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '$1 == "URIs:" {print $2}' || true
    cat /etc/apt/sources.list 2>/dev/null | awk '$1 == "deb" {print $2}' || true
  } | awk '/\/debian\/?$/ && !found {print; found = 1}'
}
mirror=${QUARNEL_DEBIAN_MIRROR:-$(host_archive)}
[ -n "$mirror" ] || { echo "FAIL: no Debian archive in this machine's apt sources" >&2; exit 1; }
mirror=${mirror%/}
suite=bookworm
started=$(date +%s)

say() { echo "== $* ($(($(date +%s) - started)) s)"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"
for tool in debootstrap cpack dpkg-deb dpkg-shlibdeps unshare; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

say "building the package in $build"
cmake -S "$QUARNEL_ROOT" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
# The installed programs only (not the tests and benchmarks of the folder).
targets=(quarneld quarnel-display-sim quarnelsensors)
if grep -q '^QUARNEL_WITH_UI:BOOL=ON' "$build/CMakeCache.txt"; then targets+=(quarnel quarnel_artwork); fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
rm -f "$build"/quarnel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/quarnel_*.deb)
dpkg-deb --field "$deb" Package Version Section Maintainer Depends

mkdir -p "$cache/archives/partial"
root_tarball="$cache/$suite-minbase-root.tar"
if [ ! -f "$root_tarball" ]; then
  say "bootstrapping Debian $suite (once; cached in $root_tarball)"
  fresh="$cache/bootstrap"
  rm -rf "$fresh"
  debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$cache/debootstrap.log" ||
    { tail -20 "$cache/debootstrap.log"; fail "debootstrap failed"; }
  tar -C "$fresh" -cf "$root_tarball.part" . && mv "$root_tarball.part" "$root_tarball"
  rm -rf "$fresh"
fi

work=$(mktemp -d "$QUARNEL_ROOT/build/deb-root.XXXXXX")
trap 'rm -rf "$work"' EXIT
root="$work/root"
mkdir "$root"
tar -C "$root" -xf "$root_tarball"
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/quarnel.deb"

# Everything inside runs in a private mount namespace: /proc, /sys and the package cache
# are mounted for the chroot alone and vanish with it, whatever happens.
in_root() {
  unshare -m bash -c '
    root=$1; cache=$2; shift 2
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount --bind "$cache" "$root/var/cache/apt/archives"
    exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"' \
    _ "$root" "$cache/archives" "$@"
}

say "installing the package with apt"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  /tmp/quarnel.deb >"$work/apt.log" 2>&1 || { tail -30 "$work/apt.log"; fail "apt-get install failed"; }
in_root dpkg-query -W -f '${Package} ${Version} ${Status}\n' quarnel

say "running the installed programs"
in_root quarneld --sensors | tee "$work/sensors.txt"
grep -q '^Adapter: sensor provider' "$work/sensors.txt" ||
  fail "the installed quarneld did not load the installed sensor provider"
in_root quarneld --sensors --json >"$work/sensors.json"
grep -Eq '^  "deviceCount": [1-9]' "$work/sensors.json" || fail "quarneld --sensors --json found no device"
in_root quarneld --list-ports
if [ -x "$root/usr/bin/quarnel" ]; then
  # The tray application draws its windows from the installed Resources/. The version
  # window shows no sensor value, so it must come out exactly as the build tree draws it.
  mkdir -m 0700 "$root/tmp/runtime"
  in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime \
    quarnel --render /tmp/render --config-dir /tmp/config
  mkdir -m 0700 "$work/runtime"
  env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    "$build/bin/quarnel" --render "$work/render" --config-dir "$work/config"
  ls "$root/tmp/render"
  cmp "$root/tmp/render/version.png" "$work/render/version.png" ||
    fail "the installed quarnel draws its version window differently from the build tree"
fi

say "removing the package"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq quarnel >/dev/null
[ ! -e "$root/usr/bin/quarneld" ] || fail "quarneld is still there after removal"
[ ! -L "$root/etc/fonts/conf.d/30-quarnel-cjk-alias.conf" ] || fail "the font link is still there"

say "the package installs, runs and removes cleanly on Debian $suite"
