# SPDX-License-Identifier: GPL-3.0-or-later
# Clean Debian roots for the package and release checks, sourced by their scripts (needs
# root). A release's minimal root is bootstrapped once from the archive this machine's apt
# uses (QUARNEL_DEBIAN_MIRROR overrides it) and kept as a tarball in build/debootstrap-cache/,
# with the packages apt downloads, so later runs neither bootstrap nor download again.

debian_cache="$QUARNEL_ROOT/build/debootstrap-cache"

debian_mirror() {
  local mirror=${QUARNEL_DEBIAN_MIRROR:-}
  if [ -z "$mirror" ]; then
    mirror=$({
      cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '$1 == "URIs:" {print $2}' || true
      cat /etc/apt/sources.list 2>/dev/null | awk '$1 == "deb" {print $2}' || true
    } | awk '/\/debian\/?$/ && !found {print; found = 1}')
  fi
  [ -n "$mirror" ] || { echo "FAIL: no Debian archive in this machine's apt sources" >&2; return 1; }
  echo "${mirror%/}"
}

# debian_root_create SUITE DIR: a fresh minimal root of SUITE in DIR, apt pointed at the
# release, its updates and its security archive.
debian_root_create() {
  local suite=$1 root=$2 mirror tarball
  mirror=$(debian_mirror)
  tarball="$debian_cache/$suite-minbase-root.tar"
  mkdir -p "$debian_cache/archives/$suite/partial"
  if [ ! -f "$tarball" ]; then
    echo "== bootstrapping Debian $suite (once; cached in $tarball)"
    local fresh="$debian_cache/bootstrap-$suite"
    rm -rf "$fresh"
    debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$debian_cache/debootstrap-$suite.log" ||
      { tail -20 "$debian_cache/debootstrap-$suite.log"; echo "FAIL: debootstrap failed" >&2; return 1; }
    tar -C "$fresh" -cf "$tarball.part" . && mv "$tarball.part" "$tarball"
    rm -rf "$fresh"
  fi
  mkdir -p "$root"
  tar -C "$root" -xf "$tarball"
  cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror $suite main
deb $mirror $suite-updates main
deb ${mirror%/debian}/debian-security $suite-security main
SOURCES
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  echo "$suite" >"$root/.quarnel-suite"
}

# in_root DIR COMMAND...: runs COMMAND in the root in a private mount namespace: /proc,
# /sys, /dev and the package cache are mounted for the chroot alone and vanish with it,
# whatever happens.
in_root() {
  local root=$1; shift
  unshare -m bash -c '
    root=$1; cache=$2; shift 2
    mount --make-rprivate /
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=0755 tmpfs "$root/run"
    mount --bind "$cache" "$root/var/cache/apt/archives"
    exec chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"' \
    _ "$root" "$debian_cache/archives/$(cat "$root/.quarnel-suite")" "$@"
}
