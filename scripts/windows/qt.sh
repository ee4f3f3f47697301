# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Qt for MinGW-w64, shared by scripts/windows/build and scripts/windows/build-qt. Source it;
# quarnel_windows_qt prints the folder to give CMake as -DCMAKE_PREFIX_PATH (the one holding
# lib/cmake/Qt6), finding Qt in this order:
#   1. a copy already in the cache ($QUARNEL_QT_CACHE, default ~/.cache/quarnel/windows/qt-6.4.2);
#   2. CI's prebuilt copy, unpacked into the cache once its sha256 is checked: looked for in
#      $QUARNEL_SHARED_CACHE, else shared/cache/ beside the checkout (or beside the main
#      checkout of a worktree);
#   3. a build from Debian's qt6-base source with scripts/windows/build-qt (about 40 minutes).

QUARNEL_QT_VERSION=6.4.2
QUARNEL_QT_ARCHIVE=qt6-base-$QUARNEL_QT_VERSION-mingw-w64-x86_64.tar.zst
QUARNEL_QT_ARCHIVE_SHA256=5010adfd3b415b3c9328df97ec07d05a0b1f658e56392b89a55e1996f95fd2e2

# The cache folder; Qt itself is its qt6/ folder.
quarnel_qt_cache() {
  echo "${QUARNEL_QT_CACHE:-$HOME/.cache/quarnel/windows/qt-$QUARNEL_QT_VERSION}"
}

# True when $1/qt6 is a complete installation: the stamp is written last.
quarnel_qt_complete() {
  [ -f "$1/qt6/.quarnel-complete" ] && [ -f "$1/qt6/lib/cmake/Qt6/Qt6Config.cmake" ]
}

# The prebuilt archive, or nothing.
quarnel_qt_find_archive() {
  local root=$1 candidates=() common
  [ -n "${QUARNEL_SHARED_CACHE:-}" ] && candidates+=("$QUARNEL_SHARED_CACHE")
  candidates+=("$root/../shared/cache")
  # A worktree's sibling folders are not the main checkout's.
  if common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null); then
    candidates+=("$(dirname "$(dirname "$common")")/shared/cache")
  fi
  local dir
  for dir in "${candidates[@]}"; do
    if [ -f "$dir/$QUARNEL_QT_ARCHIVE" ]; then
      echo "$dir/$QUARNEL_QT_ARCHIVE"
      return 0
    fi
  done
  return 1
}

# Unpacks a checked archive into the cache; a half-unpacked copy never counts as complete.
quarnel_qt_unpack() {
  local archive=$1 cache=$2 sum
  sum=$(sha256sum "$archive" | cut -d' ' -f1)
  if [ "$sum" != "$QUARNEL_QT_ARCHIVE_SHA256" ]; then
    echo "$archive: sha256 $sum, expected $QUARNEL_QT_ARCHIVE_SHA256; not used" >&2
    return 1
  fi
  echo "== Qt for Windows: unpacking $archive" >&2
  local work="$cache.unpack.$$"
  rm -rf "$work" && mkdir -p "$work"
  if ! tar -C "$work" --zstd -xf "$archive" || [ ! -f "$work/qt6/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    rm -rf "$work"
    echo "$archive: not a Qt installation" >&2
    return 1
  fi
  touch "$work/qt6/.quarnel-complete"
  mkdir -p "$cache"
  rm -rf "$cache/qt6"
  mv "$work/qt6" "$cache/qt6"
  rm -rf "$work"
}

# Prints the Qt prefix, getting Qt first when the cache has none.
quarnel_windows_qt() {
  local root=$1 cache archive
  cache=$(quarnel_qt_cache)
  if ! quarnel_qt_complete "$cache"; then
    if archive=$(quarnel_qt_find_archive "$root") && quarnel_qt_unpack "$archive" "$cache"; then
      :
    else
      echo "== Qt for Windows: no prebuilt copy; building it from Debian's qt6-base source" >&2
      echo "   (about 40 minutes on two cores; once, into $cache)" >&2
      QUARNEL_QT_CACHE=$cache "$root/scripts/windows/build-qt" >&2 || return 1
    fi
  fi
  quarnel_qt_complete "$cache" || return 1
  echo "$cache/qt6"
}

# Copies what a program built against Qt at $1 needs at run time into the folder $2: the
# libraries (and any more modules named after it, such as Test), and the plugins Qt loads
# from the program's folder.
quarnel_qt_deploy() {
  local qt=$1 dir=$2 name
  shift 2
  for name in Qt6Core Qt6Gui Qt6Widgets Qt6Network "${@/#/Qt6}"; do
    cp -u "$qt/bin/$name.dll" "$dir/"
  done
  mkdir -p "$dir/platforms" "$dir/styles" "$dir/imageformats"
  cp -u "$qt/plugins/platforms/qwindows.dll" "$qt/plugins/platforms/qoffscreen.dll" "$dir/platforms/"
  cp -u "$qt/plugins/styles/qwindowsvistastyle.dll" "$dir/styles/"
  cp -u "$qt/plugins/imageformats/qico.dll" "$qt/plugins/imageformats/qjpeg.dll" \
    "$qt/plugins/imageformats/qgif.dll" "$dir/imageformats/"
}
