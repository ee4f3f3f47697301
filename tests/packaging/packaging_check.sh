#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of the installed layout, run by ctest from the build folder:
#   packaging_check.sh stage|layout|versions|manual_pages|appstream|desktop_entry|
#                      systemd_unit|udev_rules|font_alias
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

programs() {
  echo quarneld quarnel-display-sim
  [ "$QUARNEL_WITH_UI" = 1 ] && echo quarnel
  return 0
}

# Every file the install must lay out, as absolute installed paths.
expected_files() {
  echo "$bindir/quarneld"
  echo "$bindir/quarnel-display-sim"
  echo "$QUARNEL_PROVIDER_DIR/libquarnelsensors.so"
  echo "$prefix/lib/udev/rules.d/70-quarnel.rules"
  echo "$prefix/lib/systemd/user/quarneld.service"
  echo "$datadir/metainfo/$QUARNEL_APPSTREAM_ID.quarneld.metainfo.xml"
  for program in $(programs); do echo "$QUARNEL_MANDIR/man1/$program.1.gz"; done
  for file in copyright changelog.Debian.gz NEWS.md.gz README.md.gz; do
    echo "$datadir/doc/quarneld/$file"
  done
  if [ "$QUARNEL_WITH_UI" = 1 ]; then
    echo "$bindir/quarnel"
    echo "$datadir/metainfo/$QUARNEL_APPSTREAM_ID.metainfo.xml"
    echo "$datadir/doc/quarnel/copyright"
    echo "$datadir/doc/quarnel/changelog.Debian.gz"
    echo "$datadir/fontconfig/conf.avail/$font_conf"
    echo "$sysconfdir/fonts/conf.d/$font_conf"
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

  for program in $(programs); do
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
  if [ "$QUARNEL_WITH_UI" = 1 ]; then
    local link
    link=$(readlink "$stage$sysconfdir/fonts/conf.d/$font_conf")
    [ "$link" = "$datadir/fontconfig/conf.avail/$font_conf" ] ||
      fail "the fontconfig link points to '$link'"
  fi
  # The staged engine runs; the provider it loads is the installed one, which a staging
  # folder cannot provide (the Debian package test in deb-in-chroot.sh covers that).
  "$stage$bindir/quarneld" --help | grep -q -- '--sensors' || fail "the staged quarneld does not run"
  echo "layout: $(wc -l <"$scratch/expected") files"
}

# Every program names itself and this release, and ends well, whatever else it is given.
check_versions() {
  local program first
  for program in $(programs); do
    "$stage$bindir/$program" --version >"$scratch/version" 2>"$scratch/version.err" ||
      fail "$program --version ended with status $?"
    first=$(head -n 1 "$scratch/version")
    [ "$first" = "$program $QUARNEL_VERSION" ] ||
      fail "$program --version says '$first', not '$program $QUARNEL_VERSION'"
    grep -q 'GPL-3.0-or-later' "$scratch/version" || fail "$program --version names no licence"
    [ ! -s "$scratch/version.err" ] || fail "$program --version wrote to standard error"
    "$stage$bindir/$program" --port /dev/null --version >/dev/null ||
      fail "$program --version after another option failed"
  done
}

# The manual pages are the programs' own --help: every option the program lists is in its
# page, the page names the program and this release, and man renders it without a warning.
check_manual_pages() {
  command -v man >/dev/null || skip "man is not installed"
  local program page option header name_line
  for program in $(programs); do
    page="$stage$QUARNEL_MANDIR/man1/$program.1.gz"
    gzip -t "$page" || fail "$page is not gzip"
    # No file name (flag 8) and no time in the header, which would make two builds differ.
    read -r -a header < <(od -An -tu1 -N8 "$page")
    [ $((header[3] & 8)) -eq 0 ] && [ "${header[*]:4}" = "0 0 0 0" ] ||
      fail "$program.1.gz keeps a name or a time: ${header[*]}"
    zcat "$page" >"$scratch/page"
    name_line=$(sed -n '/^\.SH NAME$/{n;p;q}' "$scratch/page")
    [[ "$name_line" == "$program \\- "?* ]] || fail "$program.1 names '$name_line'"
    grep -qF "$QUARNEL_VERSION" "$scratch/page" || fail "$program.1 does not name $QUARNEL_VERSION"
    "$stage$bindir/$program" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u >"$scratch/options"
    [ -s "$scratch/options" ] || fail "$program --help lists no option"
    # groff writes a minus as \-.
    sed 's/\\-/-/g' "$scratch/page" >"$scratch/page.text"
    while read -r option; do
      grep -qF -- "$option" "$scratch/page.text" || fail "$program.1 lacks $option"
    done <"$scratch/options"
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" \
      >/dev/null 2>"$scratch/man.err" || fail "man cannot render $program.1"
    if [ -s "$scratch/man.err" ]; then cat "$scratch/man.err"; fail "man warned on $program.1"; fi
  done
}

# AppStream: valid as the validator sees it, the displays' USB ids the udev rules grant
# access to are offered as modaliases, and every screenshot is a picture in docs/.
check_appstream() {
  command -v appstreamcli >/dev/null || skip "appstreamcli is not installed"
  local files=("$stage$datadir/metainfo/$QUARNEL_APPSTREAM_ID.quarneld.metainfo.xml")
  [ "$QUARNEL_WITH_UI" = 1 ] && files+=("$stage$datadir/metainfo/$QUARNEL_APPSTREAM_ID.metainfo.xml")
  appstreamcli validate --no-net --explain "${files[@]}" >"$scratch/validate.log" 2>&1 ||
    { cat "$scratch/validate.log"; fail "appstreamcli validate failed"; }
  local rules="$stage$prefix/lib/udev/rules.d/70-quarnel.rules"
  local vendor product
  grep -v '^#' "$rules" | grep 'SUBSYSTEM=="usb"' |
    sed -n 's/.*ATTR{idVendor}=="\([0-9a-f]*\)", ATTR{idProduct}=="\([0-9a-f]*\)".*/\1 \2/p' |
    while read -r vendor product; do echo "usb:v${vendor^^}p${product^^}d*"; done |
    sort -u >"$scratch/rule-ids"
  [ "$(wc -l <"$scratch/rule-ids")" -ge 2 ] || fail "found no USB ids in the udev rules"
  local file
  for file in "${files[@]}"; do
    sed -n 's|.*<modalias>\(.*\)</modalias>.*|\1|p' "$file" | sort -u >"$scratch/aliases"
    diff -u "$scratch/rule-ids" "$scratch/aliases" || fail "$(basename "$file"): modaliases differ from the udev rules"
    grep -q '<content_rating type="oars-1.1"' "$file" || fail "$(basename "$file") has no content rating"
    grep -q "<release version=\"$QUARNEL_VERSION\"" "$file" || fail "$(basename "$file") lacks this release"
  done
  if [ "$QUARNEL_WITH_UI" = 1 ]; then
    local image count=0
    while read -r image; do
      [ -f "$QUARNEL_SOURCE_DIR/docs/${image#"$QUARNEL_HOMEPAGE"}" ] ||
        fail "the screenshot $image is not in docs/"
      count=$((count + 1))
    done < <(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "${files[1]}")
    [ "$count" -ge 1 ] || fail "the window's metadata shows no screenshot"
  fi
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
  # Its documentation is the installed manual page; verify would look for it on this
  # machine instead of in the stage.
  grep -qx "Documentation=man:quarneld(1)" "$unit" || fail "the unit names no manual page"
  [ -f "$stage$QUARNEL_MANDIR/man1/quarneld.1.gz" ] || fail "the unit's manual page is not installed"
  # Verified as installed: the command it starts is the staged one.
  sed "s|^ExecStart=|ExecStart=$stage|" "$unit" >"$scratch/quarneld.service"
  XDG_RUNTIME_DIR=$runtime systemd-analyze verify --man=no --user "$scratch/quarneld.service" \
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
  [ "$QUARNEL_WITH_UI" = 1 ] || skip "built without the window, whose font this is"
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
  versions) check_versions ;;
  manual_pages) check_manual_pages ;;
  appstream) check_appstream ;;
  desktop_entry) check_desktop_entry ;;
  systemd_unit) check_systemd_unit ;;
  udev_rules) check_udev_rules ;;
  font_alias) check_font_alias ;;
  *) fail "unknown check '${1:-}'" ;;
esac
