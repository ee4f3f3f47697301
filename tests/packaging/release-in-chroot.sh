#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quarnel and runs its normal tests (scripts/test --quick, less the Windows build) in a
# clean root of another Debian release, as a user of that release would from a checkout:
#   tests/packaging/release-in-chroot.sh [SUITE]     (default: trixie; needs root)
# The root stays in build/release-SUITE/ with what scripts/test installed and the build, so
# a second run only rebuilds what changed; QUARNEL_RELEASE_FRESH=1 starts from a clean root.
set -euo pipefail
QUARNEL_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$QUARNEL_ROOT/tests/packaging/debian_root.sh"
suite=${1:-trixie}
root="$QUARNEL_ROOT/build/release-$suite"
started=$(date +%s)
say() { echo "== $* ($(($(date +%s) - started)) s)"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, mounts)"
command -v debootstrap >/dev/null || fail "debootstrap is not installed"

if [ "${QUARNEL_RELEASE_FRESH:-0}" = 1 ] || [ ! -f "$root/.quarnel-suite" ]; then
  say "a clean Debian $suite root in $root"
  rm -rf "$root"
  debian_root_create "$suite" "$root"
  in_root "$root" apt-get update -qq
  in_root "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends git ca-certificates >/dev/null
fi

# The checkout as it stands (tracked files and new ones, not what git ignores), replacing the
# previous copy but keeping its build folders.
say "copying the source"
mkdir -p "$root/src"
find "$root/src" -mindepth 1 -maxdepth 1 ! -name 'build*' -exec rm -rf {} +
(cd "$QUARNEL_ROOT" && git ls-files -z -co --exclude-standard | xargs -0 tar -cf - --) |
  tar -C "$root/src" -xf -
in_root "$root" sh -c 'cd /src && git init -q . && git add -A'

say "scripts/test --quick on Debian $suite"
# The Windows build is the same on every release and needs the Qt cache beside the checkout.
in_root "$root" env TERM=dumb QUARNEL_TEST_WINDOWS=0 sh -c 'cd /src && scripts/test --quick' ||
  fail "the tests failed on Debian $suite"
say "Debian $suite: built and tested"
