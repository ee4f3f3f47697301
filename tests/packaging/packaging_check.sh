#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of the installed layout, run by ctest from the build folder:
#   packaging_check.sh stage|layout|desktop_entry|systemd_unit|udev_rules|font_alias
# The folders come from the environment ctest sets (QUARNEL_STAGE, QUARNEL_BINDIR, ...).
# Exit status 77 means the check cannot run here (tool or privilege missing).
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

stage=$QUARNEL_STAGE
prefix=$QUARNEL_PREFIX
bindir=$QUARNEL_BINDIR
datadir=$QUARNEL_DATADIR
sysconfdir=$QUARNEL_SYSCONFDIR
font_conf=30-quarnel-cjk-alias.conf
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

check_stage() {
  rm -rf "$stage"
  DESTDIR="$stage" cmake --install "$QUARNEL_BUILD_DIR" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "cmake --install failed"; }
}

# Every file the install must lay out, as absolute installed paths.
expected_files() {
  echo "$bindir/quarneld"
  echo "$bindir/quarnel-display-sim"
  echo "$QUARNEL_PROVIDER_DIR/libquarnelsensors.so"
  echo "$prefix/lib/udev/rules.d/70-quarnel.rules"
  echo "$prefix/lib/systemd/user/quarneld.service"
  echo "$datadir/fontconfig/conf.avail/$font_conf"
  echo "$sysconfdir/fonts/conf.d/$font_conf"
  echo "$datadir/doc/quarnel/README.md"
  if [ "$QUARNEL_WITH_UI" = 1 ]; then
    echo "$bindir/quarnel"
    echo "$datadir/applications/quarnel.desktop"
    echo "$datadir/icons/hicolor/256x256/apps/quarnel.png"
    echo "$datadir/icons/hicolor/scalable/apps/quarnel.svg"
    # The skin folder exactly as the build tree has it beside the executable.
    (cd "$QUARNEL_BUILD_DIR/bin" && find Resources -type f) | sed "s|^|$datadir/quarnel/|"
  fi
}

check_layout() {
  expected_files | sort >"$scratch/expected"
  (cd "$stage" && find . \( -type f -o -type l \) | sed 's|^\.||') | sort >"$scratch/installed"
  local missing extra
  missing=$(comm -23 "$scratch/expected" "$scratch/installed")
  extra=$(comm -13 "$scratch/expected" "$scratch/installed")
  [ -z "$missing" ] || fail "not installed:"$'\n'"$missing"
  [ -z "$extra" ] || fail "installed but not expected:"$'\n'"$extra"
  if [ "$QUARNEL_WITH_UI" = 1 ] && ! grep -q "$datadir/quarnel/Resources/" "$scratch/expected"; then
    fail "the build tree has no skin pictures to compare with"
  fi

  for program in quarneld quarnel-display-sim $([ "$QUARNEL_WITH_UI" = 1 ] && echo quarnel); do
    [ -x "$stage$bindir/$program" ] || fail "$program is not executable"
  done
  # Installed binaries must not look into the build tree for libraries.
  for elf in "$stage$bindir"/* "$stage$QUARNEL_PROVIDER_DIR/libquarnelsensors.so"; do
    if readelf -d "$elf" | grep -E 'RPATH|RUNPATH' | grep -qF "$QUARNEL_BUILD_DIR"; then
      fail "$elf keeps a run path into the build folder"
    fi
  done
  # The provider exports its one entry point.
  nm -D --defined-only "$stage$QUARNEL_PROVIDER_DIR/libquarnelsensors.so" | grep -qw QueryInterface ||
    fail "the installed provider does not export QueryInterface"
  local link
  link=$(readlink "$stage$sysconfdir/fonts/conf.d/$font_conf")
  [ "$link" = "$datadir/fontconfig/conf.avail/$font_conf" ] ||
    fail "the fontconfig link points to '$link'"
  # The staged engine runs; the provider it loads is the installed one, which a staging
  # folder cannot provide (the Debian package test in deb-in-chroot.sh covers that).
  "$stage$bindir/quarneld" --help | grep -q -- '--sensors' || fail "the staged quarneld does not run"
  echo "layout: $(wc -l <"$scratch/expected") files"
}

check_desktop_entry() {
  [ "$QUARNEL_WITH_UI" = 1 ] || skip "built without the tray application, no desktop entry"
  command -v desktop-file-validate >/dev/null || skip "desktop-file-validate is not installed"
  local entry="$stage$datadir/applications/quarnel.desktop"
  desktop-file-validate "$entry" >"$scratch/validate.log" 2>&1 || true
  if grep -E 'error|warning' "$scratch/validate.log"; then fail "desktop-file-validate complained"; fi
  # The program and the icon it names are the installed ones.
  local exec icon
  exec=$(sed -n 's/^Exec=//p' "$entry")
  [ -x "$stage$exec" ] || fail "Exec names '$exec', which is not installed"
  [ "$(sed -n 's/^TryExec=//p' "$entry")" = "$exec" ] || fail "TryExec differs from Exec"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$stage$datadir/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon '$icon' is not installed"
}

check_systemd_unit() {
  command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
  local runtime="$scratch/runtime"
  mkdir -m 0700 "$runtime"
  # A unit that must pass tells whether this machine can verify user units at all.
  printf '[Service]\nExecStart=/bin/true\n' >"$scratch/probe.service"
  XDG_RUNTIME_DIR=$runtime systemd-analyze verify --user "$scratch/probe.service" >/dev/null 2>&1 ||
    skip "systemd-analyze cannot verify user units here"

  local unit="$stage$prefix/lib/systemd/user/quarneld.service"
  grep -qx "ExecStart=$bindir/quarneld" "$unit" || fail "ExecStart does not name $bindir/quarneld"
  grep -qx "Restart=on-failure" "$unit" || fail "the unit does not restart on failure"
  # Verified as installed: the command it starts is the staged one.
  sed "s|^ExecStart=|ExecStart=$stage|" "$unit" >"$scratch/quarneld.service"
  XDG_RUNTIME_DIR=$runtime systemd-analyze verify --user "$scratch/quarneld.service" \
    >"$scratch/verify.log" 2>&1 || { cat "$scratch/verify.log"; fail "systemd-analyze verify failed"; }
  if grep quarneld "$scratch/verify.log"; then fail "systemd-analyze verify warned"; fi
}

# udev reads rules only from its fixed folders, so the rules are loaded in a private mount
# namespace where a scratch folder covers /etc/udev/rules.d (and /run, where the test run
# would write its database). udevadm before systemd 253 has no "verify": "udevadm test"
# parses every rules file and names each line it cannot use.
check_udev_rules() {
  command -v udevadm >/dev/null || skip "udevadm is not installed"
  command -v unshare >/dev/null || skip "unshare is not installed"
  unshare -m true 2>/dev/null || skip "no private mount namespace (needs root)"
  [ -d /etc/udev/rules.d ] || skip "/etc/udev/rules.d does not exist"
  local device
  device=$(ls -d /sys/class/mem/null 2>/dev/null) || skip "no /sys/class/mem/null to run udevadm test on"

  local rules="$stage$prefix/lib/udev/rules.d/70-quarnel.rules"
  mkdir "$scratch/rules"
  cp "$rules" "$scratch/rules/70-quarnel.rules"
  # The commented variant for headless machines, switched on.
  sed 's/^#SUBSYSTEM/SUBSYSTEM/' "$rules" >"$scratch/rules/71-quarnel-plugdev.rules"
  [ "$(grep -c 'GROUP="plugdev"' "$scratch/rules/71-quarnel-plugdev.rules")" -ge 2 ] ||
    fail "the rules hold no plugdev variant"
  if grep -v '^#' "$rules" | grep -q 'MODE="0666"'; then fail "the rules open a device to everyone"; fi

  unshare -m bash -c '
    mount -t tmpfs none /run && mount --bind "$1" /etc/udev/rules.d &&
      udevadm test --action=add "$2"' _ "$scratch/rules" "$device" >"$scratch/udev.log" 2>&1 ||
    { tail -20 "$scratch/udev.log"; fail "udevadm test failed"; }
  grep -q "Reading rules file: /etc/udev/rules.d/70-quarnel.rules" "$scratch/udev.log" ||
    fail "udevadm did not read the rules"
  if grep 'quarnel' "$scratch/udev.log" | grep -v 'Reading rules file'; then
    fail "udevadm found faults in the rules"
  fi
  echo "udev rules: parsed without faults (syntax only; matching needs the real devices)"
}

check_font_alias() {
  command -v fc-match >/dev/null || skip "fontconfig is not installed"
  [ -f /etc/fonts/fonts.conf ] || skip "no system fontconfig configuration"
  [ -n "$(fc-list 'Noto Sans CJK SC' family)" ] || skip "Noto Sans CJK SC is not installed"
  [ -z "$(fc-list '思源黑体' family)" ] || skip "思源黑体 itself is installed, no alias needed"
  local family='%{family[0]}'
  [ "$(fc-match -f "$family" '思源黑体')" != "Noto Sans CJK SC" ] ||
    skip "this machine already resolves 思源黑体 to Noto Sans CJK SC"

  # The system configuration plus the installed link's target, read from the stage.
  local target
  target=$(readlink "$stage$sysconfdir/fonts/conf.d/$font_conf")
  cat >"$scratch/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <include>$stage$target</include>
</fontconfig>
EOF
  local got
  got=$(FONTCONFIG_FILE="$scratch/fonts.conf" fc-match -f "$family" '思源黑体')
  [ "$got" = "Noto Sans CJK SC" ] || fail "思源黑体 resolves to '$got'"
}

case "${1:-}" in
  stage) check_stage ;;
  layout) check_layout ;;
  desktop_entry) check_desktop_entry ;;
  systemd_unit) check_systemd_unit ;;
  udev_rules) check_udev_rules ;;
  font_alias) check_font_alias ;;
  *) fail "unknown check '${1:-}'" ;;
esac
