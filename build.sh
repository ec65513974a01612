#!/usr/bin/env bash
# The one entry point: ./build.sh test | demo | demo-windows | bench | fuzz
#   test          install what is missing, then build and run every test build: the native
#                 ones (dev, asan, tsan), the fuzz targets over their seeds and for a fixed
#                 number of executions each, then the Windows build (mingw, cross-built with
#                 MinGW-w64) with its tests under Wine, then the text differential comparison
#                 between the Windows build and the native one
#   demo          install what is missing, build, run the demo session on the stand-in
#   demo-windows  the same session built for Windows, run under Wine on quorinSDK.dll
#   bench         build the release benchmark suite and run it
#   fuzz [SECONDS]  build the libFuzzer targets (clang) and run each for SECONDS (default 60),
#                 all at once, then print each one's executions, executions per second and
#                 coverage
set -euo pipefail
cd "$(dirname "$0")"

native_packages=(cmake ninja-build g++ gcc libgtest-dev libgmock-dev googletest libbenchmark-dev
                 pkg-config zbar-tools)
# The cross compilers (the -posix thread model: see cmake/mingw-w64-x86_64.cmake), their
# binutils (objdump checks the DLL's exports) and the 64-bit Wine that runs the programs.
windows_packages=(g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                  binutils-mingw-w64-x86-64 wine64)
# clang and its runtime libraries, libFuzzer among them (a recommendation only of clang's).
fuzz_packages=(clang libclang-rt-14-dev)
fuzz_targets=(text entry_points account)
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
  ensure_packages "${native_packages[@]}" "${fuzz_packages[@]}" "${windows_packages[@]}"
  for p in "${test_presets[@]}"; do
    echo "== $p"
    build_preset "$p"
    ctest --preset "$p"
  done
  echo "== fuzz (each target over its seeds, then a fixed number of executions)"
  build_preset fuzz
  ctest --preset fuzz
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

# Runs every fuzz target at once for the given time, from its seeds (new inputs go to a
# scratch folder in the build tree), and prints libFuzzer's final figures for each.
cmd_fuzz() {
  local seconds="${1:-60}"
  [[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 fuzz [SECONDS]" >&2; exit 2; }
  ensure_packages "${native_packages[@]}" "${fuzz_packages[@]}"
  build_preset fuzz
  local dir=build/fuzz/fuzz pids=() t
  for t in "${fuzz_targets[@]}"; do
    rm -rf "$dir/long/$t" && mkdir -p "$dir/long/$t" "$dir/long/$t-artifacts"
    nice "$dir/${t}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -max_len=8192 \
      -artifact_prefix="$dir/long/$t-artifacts/" "$dir/long/$t" "fuzz/corpus/$t" \
      >"$dir/long/$t.log" 2>&1 &
    pids+=($!)
  done
  local status=0 i
  for i in "${!fuzz_targets[@]}"; do
    wait "${pids[$i]}" || status=1
  done
  printf '%-14s %14s %12s %8s %10s  %s\n' target executions exec/s cov features result
  for t in "${fuzz_targets[@]}"; do
    local log="$dir/long/$t.log" execs rate cov ft result=ok
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    # The last status line of the run: "#N DONE cov: C ft: F corp: ..." (or pulse, NEW, REDUCE).
    local last
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    grep -q '^==[0-9]*== ERROR\|broken:\|^SUMMARY' "$log" && result="FAILED: see $log"
    printf '%-14s %14s %12s %8s %10s  %s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
      "${ft:-?}" "$result"
  done
  return "$status"
}

case "${1:-}" in
  test) shift; cmd_test "$@" ;;
  demo) shift; cmd_demo "$@" ;;
  demo-windows) shift; cmd_demo_windows "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  fuzz) shift; cmd_fuzz "$@" ;;
  *) echo "usage: $0 test | demo | demo-windows | bench | fuzz [SECONDS]" >&2; exit 2 ;;
esac
