#!/usr/bin/env bash
# The one entry point: ./build.sh test | demo | demo-windows | bench
#   test          install what is missing, then build and run every test build: the native
#                 ones (dev, asan, tsan), then the Windows build (mingw, cross-built with
#                 MinGW-w64) with its tests under Wine, then the text differential comparison
#                 between the Windows build and the native one
#   demo          install what is missing, build, run the demo session on the stand-in
#   demo-windows  the same session built for Windows, run under Wine on quorinSDK.dll
#   bench         build the release benchmark suite and run it
set -euo pipefail
cd "$(dirname "$0")"

native_packages=(cmake ninja-build g++ gcc libgtest-dev libgmock-dev googletest libbenchmark-dev
                 libboost-dev pkg-config zbar-tools)
# The cross compilers (the -posix thread model: see cmake/mingw-w64-x86_64.cmake), their
# binutils (objdump checks the DLL's exports) and the 64-bit Wine that runs the programs.
windows_packages=(g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                  binutils-mingw-w64-x86-64 wine64)
test_presets=(dev asan tsan)

# Installs the Debian packages that are not installed yet; a machine that has them all
# installs nothing and does not touch the network.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$(nproc)"
}

# The Windows build's Wine server (cmake/wine-run.sh starts one per build tree that stays
# for a while after its last program); stopped when we are done with it.
stop_wine() {
  if [ -d build/mingw/wineprefix ]; then
    WINEPREFIX="$PWD/build/mingw/wineprefix" /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  fi
}

require_demo() {
  if [ ! -f "$1" ]; then
    echo "no demo program at $1: this tree has no demo/ folder (target corvane-demo) yet" >&2
    exit 1
  fi
}

cmd_test() {
  ensure_packages "${native_packages[@]}" "${windows_packages[@]}"
  for p in "${test_presets[@]}"; do
    echo "== $p"
    build_preset "$p"
    ctest --preset "$p"
  done
  check_installed_package
  trap stop_wine EXIT
  echo "== mingw (the Windows build; its tests run under Wine)"
  build_preset mingw
  ctest --preset mingw --label-exclude differential
  echo "== text differential: the Windows build under Wine against the native build (dev)"
  ctest --preset mingw --label-regex differential
  grep -h '^textdiff: .*compared' build/mingw/Testing/Temporary/LastTest.log || true
}

# Installs the dev build into build/dev-install, then builds and runs the example host
# project against that package the way a host project uses it: find_package(corvane CONFIG).
check_installed_package() {
  echo "== installed package"
  rm -rf build/dev-install build/consumer
  cmake --install build/dev --prefix build/dev-install >/dev/null
  cmake -S examples/consumer -B build/consumer -G Ninja -DCONSUMER_WERROR=ON \
    -DCMAKE_PREFIX_PATH="$PWD/build/dev-install" >/dev/null
  cmake --build build/consumer
  ./build/consumer/corvane_consumer
}

cmd_demo() {
  ensure_packages "${native_packages[@]}"
  build_preset dev
  require_demo build/dev/demo/corvane-demo
  ./build/dev/demo/corvane-demo "$@"
}

cmd_demo_windows() {
  ensure_packages "${native_packages[@]}" "${windows_packages[@]}"
  build_preset mingw
  require_demo build/mingw/demo/corvane-demo.exe
  trap stop_wine EXIT
  # corvane.dll and quorinSDK.dll sit beside the program (see cmake/windows.cmake).
  cmake/wine-run.sh build/mingw/demo/corvane-demo.exe "$@"
}

cmd_bench() {
  ensure_packages "${native_packages[@]}"
  build_preset bench
  for b in build/bench/bench/*_bench; do "$b"; done
}

case "${1:-}" in
  test) shift; cmd_test "$@" ;;
  demo) shift; cmd_demo "$@" ;;
  demo-windows) shift; cmd_demo_windows "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  *) echo "usage: $0 test | demo | demo-windows | bench" >&2; exit 2 ;;
esac
