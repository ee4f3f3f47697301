#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two package builds in different folders must give identical packages, byte for byte:
#   tests/packaging/deb-reproducible.sh [FIRST_DIR [SECOND_DIR]]
# FIRST_DIR (default build-deb/) may hold an earlier scripts/package build; SECOND_DIR
# (default build-deb-again/) is built afresh, without the compiler cache, so that every
# object is really compiled a second time.
set -euo pipefail
QUARNEL_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
first=$(realpath -m "${1:-$QUARNEL_ROOT/build-deb}")
second=$(realpath -m "${2:-$QUARNEL_ROOT/build-deb-again}")
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -n "$(ls "$first"/*.deb 2>/dev/null)" ] || "$QUARNEL_ROOT/scripts/package" "$first" >/dev/null
rm -rf "$second"
CCACHE_DISABLE=1 "$QUARNEL_ROOT/scripts/package" "$second" >/dev/null

status=0
for deb in "$first"/*.deb; do
  name=$(basename "$deb")
  [ -f "$second/$name" ] || fail "the second build made no $name"
  if cmp -s "$deb" "$second/$name"; then
    echo "reproducible: $name ($(sha256sum "$deb" | cut -c1-16))"
    continue
  fi
  status=1
  echo "NOT reproducible: $name; the files that differ:"
  scratch=$(mktemp -d)
  for side in a b; do
    dir="$scratch/$side"; mkdir -p "$dir/control"
    [ "$side" = a ] && from=$deb || from="$second/$name"
    dpkg-deb -x "$from" "$dir/data" && dpkg-deb -e "$from" "$dir/control"
    dpkg-deb --fsys-tarfile "$from" | tar -tvf - >"$dir/listing"
  done
  diff -r -q "$scratch/a" "$scratch/b" || true
  diff "$scratch/a/listing" "$scratch/b/listing" || true
  rm -rf "$scratch"
done
[ "$status" -eq 0 ] || fail "two builds in different folders gave different packages"
rm -rf "$second"
