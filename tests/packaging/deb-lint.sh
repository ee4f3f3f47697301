#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian on the packages scripts/package left in BUILD_DIR, as a distribution's packager
# runs it: any error or warning fails; overrides are shipped in the packages, each with its
# reason. Then the hardening every program and library must carry, which lintian no longer
# checks.   tests/packaging/deb-lint.sh [BUILD_DIR]     (default: build-deb/)
set -euo pipefail
QUARNEL_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$QUARNEL_ROOT/build-deb}")
fail_hardening() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || { echo "FAIL: lintian is not installed" >&2; exit 1; }
debs=("$build"/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no package in $build (scripts/package makes them)" >&2; exit 1; }
lintian --version
# The informational tags are shown for the packager's eye; only errors and warnings fail.
lintian --info --display-info --fail-on error,warning "${debs[@]}" ||
  { echo "FAIL: lintian found errors or warnings" >&2; exit 1; }
for deb in "${debs[@]}"; do
  echo "lintian: clean: $(basename "$deb") ($(du -k "$deb" | cut -f1) kB)"
done

# Position-independent, read-only relocations bound at start (relro, bindnow), the stack
# protector and the fortified C library calls.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$scratch.symbols"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$scratch"; done
elves=0
while read -r elf; do
  [ "$(head -c 4 "$elf" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elves=$((elves + 1))
  name=${elf#"$scratch"}
  readelf -h "$elf" | grep -q 'Type:.*DYN' || fail_hardening "$name is not position-independent"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail_hardening "$name has no relro"
  readelf -dW "$elf" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail_hardening "$name is not bound now"
  nm -D "$elf" >"$scratch.symbols"
  grep -q ' U __stack_chk_fail' "$scratch.symbols" || fail_hardening "$name has no stack protector"
  grep -Eq ' U __[a-z]+_chk@' "$scratch.symbols" || fail_hardening "$name calls no fortified function"
  echo "hardened: $name"
done < <(find "$scratch" -type f)
[ "$elves" -ge 3 ] || fail_hardening "found only $elves programs and libraries in the packages"
