#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: ctest's emulator for the mingw build and
# the runner of ./build.sh demo-windows. Usage: wine-run.sh PROGRAM.exe [ARGS...]
#
# The Wine prefix lives in the build tree, as <build tree>/wineprefix, where the build tree
# is the nearest folder above the program that holds a CMakeCache.txt (CORVANE_WINEPREFIX
# overrides it). The first run creates the prefix under a lock, so tests started in
# parallel do not race to make it. A wineserver that stays 30 s after its last program
# keeps each start at a few tens of milliseconds instead of about half a second.
# Wine's ANSI code page follows the locale variables: LC_ALL=zh_CN.UTF-8 gives 936, the
# C or an English locale gives 1252; this script leaves them as the caller set them.
set -euo pipefail

wine=${CORVANE_WINE:-/usr/lib/wine/wine64}
wineserver=${CORVANE_WINESERVER:-/usr/lib/wine/wineserver64}
(($# >= 1)) || { echo "usage: $0 PROGRAM.exe [ARGS...]" >&2; exit 2; }
[ -x "$wine" ] || { echo "wine-run: $wine not found (Debian package wine64)" >&2; exit 127; }

build_tree() {
  local dir
  dir="$(cd "$(dirname "$1")" && pwd)"
  while [ "$dir" != / ]; do
    [ -f "$dir/CMakeCache.txt" ] && { echo "$dir"; return; }
    dir="$(dirname "$dir")"
  done
  echo "wine-run: $1 is not inside a build tree; set CORVANE_WINEPREFIX" >&2
  exit 2
}

# ctest hands its children more descriptors than 0-2 (its log, a pipe it waits on). Wine's
# server and services outlive the program, and would keep them open, so ctest would wait
# for them; they get only the standard three. Descriptors marked close-on-exec (bash's own
# copy of this script) reach no program and stay.
for fd in /proc/$$/fd/*; do
  fd=${fd##*/}
  ((fd > 2)) || continue
  flags=$(sed -n 's/^flags:[[:space:]]*//p' "/proc/$$/fdinfo/$fd" 2>/dev/null) || continue
  [ -n "$flags" ] || continue
  (((8#$flags & 8#2000000) == 0)) && eval "exec $fd>&-"
done

export WINEPREFIX=${CORVANE_WINEPREFIX:-"$(build_tree "$1")/wineprefix"}
export WINEDEBUG=${WINEDEBUG:--all}
# No desktop integration or Mono/Gecko installers in a prefix made for tests.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml,winemenubuilder.exe="}

# Under a lock, so that tests started in parallel neither race to create the prefix nor
# start the first program of a new server before its services are up.
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-run: creating the Wine prefix $WINEPREFIX" >&2
    "$wine" wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1 9>&- || true
    "$wineserver" -w 9>&-
  fi
  # Exits at once with status 2 when a server runs for this prefix already. A new server's
  # services (services.exe, winedevice.exe, ...) are started by wineboot with the standard
  # descriptors on /dev/null: they live as long as the server and keep whatever the program
  # that started them had, and ctest waits until the program's stderr is closed. Neither
  # gets the lock's descriptor, or the lock would stay taken while the server lives.
  if "$wineserver" -p30 </dev/null >/dev/null 2>&1 9>&-; then
    "$wine" wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"

exec "$wine" "$@"
