#!/usr/bin/env bash
# The one entry point: ./build.sh test | demo | bench
#   test   install what is missing, then build and run every test build
#   demo   install what is missing, build, run the demo session on the stand-in
#   bench  build the release benchmark suite and run it
set -euo pipefail
cd "$(dirname "$0")"

native_packages=(cmake ninja-build g++ gcc libgtest-dev libgmock-dev libbenchmark-dev pkg-config zbar-tools)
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

cmd_test() {
  ensure_packages "${native_packages[@]}"
  for p in "${test_presets[@]}"; do
    echo "== $p"
    build_preset "$p"
    ctest --preset "$p"
  done
  check_installed_package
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
  ./build/dev/demo/corvane-demo "$@"
}

cmd_bench() {
  ensure_packages "${native_packages[@]}"
  build_preset bench
  for b in build/bench/bench/*_bench; do "$b"; done
}

case "${1:-}" in
  test) shift; cmd_test "$@" ;;
  demo) shift; cmd_demo "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  *) echo "usage: $0 test | demo | bench" >&2; exit 2 ;;
esac
