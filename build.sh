#!/usr/bin/env bash
# The one entry point: ./build.sh test | package | demo | demo-windows | bench | fuzz
#   CORVANE_JOBS=N sets the build's parallel jobs (default: every processor)
#   test          install what is missing, then build and run every test build: the native
#                 ones (dev, asan, tsan), the fuzz targets over their seeds and for a fixed
#                 number of executions each, then the Windows build (mingw, cross-built with
#                 MinGW-w64) with its tests under Wine, then the text differential comparison
#                 between the Windows build and the native one; the Python package is
#                 installed into a fresh virtual environment and tested against the dev and
#                 asan builds
#   deps          install what every build and test needs and is missing, and nothing else
#   package       build the release package, install it into build/release-install and
#                 check it as host projects use it (also a step of test)
#   demo          install what is missing, build, run the demo session on the stand-in
#   demo --trace FILE ...  the demo session recorded into FILE by the tracing vendor library,
#                 with its timeline written beside it
#   demo-windows  the same session built for Windows, run under Wine on quorinSDK.dll
#   bench         build the release benchmark suite, run it, print the table of every figure
#                 beside its peer and target, write build/bench/results.json and the plots
#   c-abi-baseline  record the C interface's ABI (corvane/c/abi/MAJOR.MINOR.abi) after a change
#                 of corvane/c/corvane.h, refusing one that the version does not own up to
#   fuzz [SECONDS]  build the libFuzzer targets (clang) and run each for SECONDS (default 60),
#                 all at once, then print each one's executions, executions per second and
#                 coverage
set -euo pipefail
cd "$(dirname "$0")"

native_packages=(cmake ninja-build g++ gcc libgtest-dev libgmock-dev googletest libbenchmark-dev
                 libboost-dev pkg-config zbar-tools)
# The cross compilers (the -posix thread model: see cmake/mingw-w64-x86_64.cmake), their
# binutils (objdump checks the DLL's exports) and the 64-bit Wine that runs the programs.
windows_packages=(g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
                  binutils-mingw-w64-x86-64 wine64)
# What ./build.sh bench needs beside the native build: the peers (boost::signals2), the plots
# and the report.
bench_packages=(libboost-dev gnuplot-nox python3)
# clang and its runtime libraries, libFuzzer among them (a recommendation only of clang's).
fuzz_packages=(clang libclang-rt-14-dev)
# The doors beside the C++ interface and the tools that check them: abidw/abidiff for the C
# interface's ABI, Mono for the .NET binding, Debian's Python with pytest and venv for the
# Python binding, doxygen for the reference; spdlog and fmt for the session layer's optional
# adapters, which the tests build when they are there. pip builds the Python package offline
# with the setuptools of python3-venv and the wheel of python3-wheel.
door_packages=(abigail-tools mono-mcs mono-runtime python3 python3-pytest python3-venv doxygen
               libspdlog-dev libfmt-dev python3-wheel)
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
  cmake --build --preset "$1" -j "${CORVANE_JOBS:-$(nproc)}"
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

all_packages() {
  ensure_packages "${native_packages[@]}" "${fuzz_packages[@]}" "${windows_packages[@]}" \
    "${door_packages[@]}"
}

cmd_test() {
  all_packages
  for p in "${test_presets[@]}"; do
    echo "== $p"
    build_preset "$p"
    ctest --preset "$p"
    check_trace_replay "$p"
  done
  check_c_abi
  check_python dev asan
  echo "== fuzz (each target over its seeds, then a fixed number of executions)"
  build_preset fuzz
  ctest --preset fuzz
  check_installed_package
  trap stop_wine EXIT
  echo "== mingw (the Windows build; its tests run under Wine)"
  build_preset mingw
  ctest --preset mingw --label-exclude differential
  check_trace_replay_windows
  echo "== text differential: the Windows build under Wine against the native build (dev)"
  ctest --preset mingw --label-regex differential
  grep -h '^textdiff: .*compared' build/mingw/Testing/Temporary/LastTest.log || true
}

# The Python package (bindings/python) as a user installs it: a fresh virtual environment of
# Debian's Python in build/python-venv (system site packages for pytest and setuptools, so
# nothing is downloaded), the package installed into it with pip, then for each build named
# its pytest suite and the demo session (its output shown when it fails) against that build's
# libcorvane.so. The asan build's runtime is preloaded, since the interpreter itself is not
# built with it, and its leak detection is off: the interpreter keeps what it allocated
# until it exits.
check_python() {
  local venv="$PWD/build/python-venv" preset lib preload asan_options
  echo "== python package (bindings/python, in a fresh virtual environment)"
  rm -rf "$venv"
  /usr/bin/python3 -m venv --system-site-packages "$venv"
  "$venv/bin/python" -m pip install --quiet --no-index --no-build-isolation ./bindings/python
  for preset in "$@"; do
    echo "== python package against build/$preset"
    lib="$PWD/build/$preset/libcorvane.so" preload="" asan_options="${ASAN_OPTIONS:-}"
    if [ "$preset" = asan ]; then
      preload="$(gcc -print-file-name=libasan.so)"
      asan_options="detect_leaks=0:halt_on_error=1:abort_on_error=1"
    fi
    (cd build && CORVANE_LIBRARY="$lib" LD_PRELOAD="$preload" ASAN_OPTIONS="$asan_options" \
      nice "$venv/bin/python" -m pytest -q -p no:cacheprovider ../bindings/python/tests)
    (cd build && CORVANE_LIBRARY="$lib" LD_PRELOAD="$preload" ASAN_OPTIONS="$asan_options" \
      "$venv/bin/python" -m corvane.demo >"$venv/demo-$preset.out" 2>&1) ||
      { cat "$venv/demo-$preset.out"; echo "python -m corvane.demo failed ($preset)" >&2; return 1; }
    tail -n 1 "$venv/demo-$preset.out"
  done
}

# The installed package, checked the way host projects use it: the release build installed
# (stripped) into build/release-install, its soname and version header, every public header,
# and the example host project (examples/consumer) built and run through find_package,
# through pkg-config (with CMake and with a plain compiler command) and as a subproject.
check_installed_package() {
  echo "== installed package (release)"
  build_preset release
  local prefix="$PWD/build/release-install"
  rm -rf "$prefix" build/consumer-*
  cmake --install build/release --prefix "$prefix" --strip >/dev/null
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  check_version "$prefix"
  check_public_headers "$prefix"
  # No C++ level of its own, then one below corvane's: the package lifts it to corvane's.
  consumer_with_cmake find_package -DCMAKE_PREFIX_PATH="$prefix"
  consumer_with_cmake find_package-cxx17 -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_STANDARD=17
  consumer_with_cmake pkg-config -DCONSUMER_PACKAGE=pkg-config -DCMAKE_PREFIX_PATH="$prefix"
  consumer_with_pkg_config
  consumer_below_language_level
  consumer_as_subproject
  check_c_host "$prefix"
}

# The C interface as a C host meets it in the installed package: corvane/c/corvane.h compiles
# as C11 on its own with every warning, and examples/c_host, written in C, builds and runs
# through find_package and through pkg-config (corvane-c.pc: with CMake and with a plain
# compiler command).
check_c_host() {
  echo '#include "corvane/c/corvane.h"' |
    gcc -std=c11 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$1/include" -x c - ||
    package_failure "corvane/c/corvane.h does not compile as C11"
  local how dir
  for how in CMake pkg-config; do
    dir=build/c-host-$how
    rm -rf "$dir"
    cmake -S examples/c_host -B "$dir" -G Ninja -DC_HOST_WERROR=ON -DC_HOST_PACKAGE="$how" \
      -DCMAKE_PREFIX_PATH="$1" >/dev/null
    nice cmake --build "$dir" -j4 >/dev/null
    "$dir/corvane_c_host" "$dir"
    echo "C host ($how): built and ran"
  done
  dir=build/c-host-plain
  mkdir -p "$dir"
  # shellcheck disable=SC2046  # pkg-config's output is a list of arguments
  gcc -std=c11 $(pkg-config --cflags corvane-c) -Wall -Wextra -Wpedantic -Werror \
    examples/c_host/main.c -o "$dir/corvane_c_host" $(pkg-config --libs corvane-c) \
    -Wl,-rpath,"$(pkg-config --variable=libdir corvane-c)"
  "$dir/corvane_c_host" "$dir"
  echo "C host (pkg-config, plain compiler command): built and ran"
}

# Runs the demo of build $1 with its session recorded into $2 (a JSON Lines trace) by the
# tracing vendor library in front of the stand-in; the other arguments go to the demo.
traced_demo() {
  local build="build/$1" trace="$2" asan_options="${ASAN_OPTIONS:-}"
  shift 2
  # The sanitizer's runtime comes with the program, after the preloaded library.
  [ "$build" != build/asan ] || asan_options="verify_asan_link_order=0:detect_leaks=1:halt_on_error=1"
  ASAN_OPTIONS="$asan_options" LD_PRELOAD="$PWD/$build/trace/lib/libquorin_trace.so" \
    QUORIN_TRACE_LIBRARY="$PWD/$build/sim/libquorinSDK.so" QUORIN_TRACE_FILE="$trace" \
    "$build/demo/corvane-demo" "$@"
}

# The trace is faithful: the demo session recorded on the stand-in, its timeline checked, then
# the demo run against the replay of that trace (same folder, so the paths in the trace still
# name their files) with every step passing and no divergence, and the replayed run's trace
# equal to the first but for times and threads. The outputs go to $1, which the programs see
# as $2; $3 is the trace tool; the rest is the command that runs the demo with the session
# recorded into the trace its first argument names (the demo's arguments follow).
verify_trace_replay() {
  local dir="$1" seen="$2" tool="$3"
  shift 3
  "$@" "$seen/first.jsonl" --folder "$seen/device" >"$dir/first.out" 2>&1 ||
    { cat "$dir/first.out"; echo "the recorded demo run failed" >&2; return 1; }
  "$tool" timeline "$seen/first.jsonl" >"$dir/timeline.json"
  "$tool" check "$seen/first.jsonl" "$seen/timeline.json"
  QUORIN_SIM_REPLAY="$seen/first.jsonl" "$@" "$seen/replayed.jsonl" --folder "$seen/device" \
    >"$dir/replayed.out" 2>&1 ||
    { cat "$dir/replayed.out"; echo "the replayed demo run failed" >&2; return 1; }
  grep -h 'steps passed' "$dir/first.out" "$dir/replayed.out"
  # Programs under Wine end their lines with CR LF.
  tr -d '\r' <"$dir/replayed.out" | grep -q '^replay: 0 divergences, 0 recorded calls not made$' ||
    { grep '^replay' "$dir/replayed.out"; echo "the replay diverged" >&2; return 1; }
  grep '^replay: ' "$dir/replayed.out"
  "$tool" compare "$seen/first.jsonl" "$seen/replayed.jsonl"
}

check_trace_replay() {
  echo "== trace and replay of the demo session ($1)"
  local dir="build/$1/trace-check"
  rm -rf "$dir" && mkdir -p "$dir"
  verify_trace_replay "$dir" "$dir" "build/$1/trace/corvane-trace" traced_demo "$1"
}

# The Windows build under Wine: the demo beside corvane.dll and the tracing quorinSDK.dll,
# which loads the stand-in's quorinSDK.dll from the demo's folder; the trace tools are the
# Windows build's too.
windows_trace_dir=build/mingw/trace-check
traced_demo_windows() {
  QUORIN_TRACE_LIBRARY="Z:$PWD/build/mingw/demo/quorinSDK.dll" QUORIN_TRACE_FILE="$1" \
    cmake/wine-run.sh "$windows_trace_dir/bin/corvane-demo.exe" "${@:2}"
}
trace_tool_windows() { cmake/wine-run.sh build/mingw/trace/corvane-trace.exe "$@"; }

check_trace_replay_windows() {
  echo "== trace and replay of the demo session (mingw, under Wine)"
  local dir="$windows_trace_dir"
  rm -rf "$dir" && mkdir -p "$dir/bin"
  cp build/mingw/demo/corvane-demo.exe build/mingw/demo/corvane.dll \
    build/mingw/trace/lib/quorinSDK.dll "$dir/bin/"
  verify_trace_replay "$dir" "Z:$PWD/$dir" trace_tool_windows traced_demo_windows
}

package_failure() {
  echo "installed package: $*" >&2
  exit 1
}

# The soname carries the version's first two numbers while it is 0.x (the first alone from
# 1.0 on), and corvane/version.h says what pkg-config and the CMake package say.
check_version() {
  local version major minor patch soname expected
  version=$(pkg-config --modversion corvane)
  IFS=. read -r major minor patch <<<"$version"
  expected=libcorvane.so.$major
  ((major)) || expected=$expected.$minor
  soname=$(readelf -d "$1/lib/libcorvane.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
  [ "$soname" = "$expected" ] || package_failure "soname '$soname', expected '$expected'"
  grep -q "PACKAGE_VERSION \"$version\"" "$1/lib/cmake/corvane/corvaneConfigVersion.cmake" ||
    package_failure "the CMake package's version is not $version"
  printf '%s\n' '#include <string_view>' '#include "corvane/version.h"' \
    "static_assert(CORVANE_VERSION_MAJOR == $major && CORVANE_VERSION_MINOR == $minor);" \
    "static_assert(CORVANE_VERSION_PATCH == $patch);" \
    "static_assert(CORVANE_VERSION == $((major * 10000 + minor * 100 + patch)));" \
    "static_assert(std::string_view(CORVANE_VERSION_STRING) == \"$version\");" |
    g++ -std=c++20 -fsyntax-only -I"$1/include" -x c++ - ||
    package_failure "corvane/version.h does not say $version"
  echo "soname $soname, version $version"
}

# Each installed header compiles on its own at C++20 with the consumer's warnings; below
# C++20 it compiles too, or its first error is corvane's message about the language level.
check_public_headers() {
  local header errors
  for header in $(cd "$1/include" && find corvane -name '*.h' | sort); do
    echo "#include \"$header\"" | g++ -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion \
      -Wno-sign-conversion -Werror -fsyntax-only -I"$1/include" -x c++ - ||
      package_failure "$header does not compile on its own"
    if ! errors=$(echo "#include \"$header\"" |
                  g++ -std=c++17 -fsyntax-only -I"$1/include" -x c++ - 2>&1); then
      grep -m1 'error' <<<"$errors" | grep -q 'corvane needs C++20' ||
        package_failure "$header below C++20 fails without the language-level message"
    fi
  done
  echo "public headers: each compiles on its own"
}

# Configures, builds and runs examples/consumer in build/consumer-<name>.
consumer_with_cmake() {
  local dir=build/consumer-$1
  shift
  cmake -S examples/consumer -B "$dir" -G Ninja --no-warn-unused-cli -DCONSUMER_WERROR=ON "$@" \
    >/dev/null
  nice cmake --build "$dir" -j6 >/dev/null
  "$dir/corvane_consumer"
  readelf -d "$dir/corvane_consumer" | grep -q 'NEEDED.*\[libcorvane\.so\.[0-9.]*\]' ||
    package_failure "$dir/corvane_consumer does not load corvane by its soname"
  echo "consumer (${dir#build/consumer-}): built and ran"
}

# A plain compiler command from pkg-config's flags; the run path finds corvane in the prefix.
consumer_with_pkg_config() {
  local dir=build/consumer-plain
  mkdir -p "$dir"
  # shellcheck disable=SC2046  # pkg-config's output is a list of arguments
  g++ $(pkg-config --cflags corvane) -Wall -Wextra -Wpedantic -Wshadow -Wconversion \
    -Wno-sign-conversion -Werror examples/consumer/main.cc -o "$dir/corvane_consumer" \
    $(pkg-config --libs corvane) -Wl,-rpath,"$(pkg-config --variable=libdir corvane)"
  "$dir/corvane_consumer"
  echo "consumer (pkg-config, plain compiler command): built and ran"
}

# Expected to fail: a host compiled at C++17 after pkg-config's flags stops with the message.
consumer_below_language_level() {
  local errors
  # shellcheck disable=SC2046
  if errors=$(g++ $(pkg-config --cflags corvane) -std=c++17 -fsyntax-only \
                  examples/consumer/main.cc 2>&1); then
    package_failure "a host compiled at C++17 built; it should stop at the language-level check"
  fi
  grep -m1 'error' <<<"$errors" | grep -q 'corvane needs C++20' ||
    package_failure "a host compiled at C++17 failed without the language-level message:
$errors"
  echo "consumer below C++20: stopped with \"corvane needs C++20\", as expected"
}

# corvane as a part of the host project (add_subdirectory): no GoogleTest (a lookup would
# fail), and no program of corvane's built, only the library and the stand-in it links.
consumer_as_subproject() {
  consumer_with_cmake subproject -DCONSUMER_PACKAGE=source -DCORVANE_SOURCE_DIR="$PWD" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  local programs
  programs=$(find build/consumer-subproject -path '*/CMakeFiles' -prune -o -type f -perm -u+x \
               ! -name '*.so*' -printf '%P\n')
  [ "$programs" = corvane_consumer ] ||
    package_failure "the subproject build made programs of corvane's: $programs"
}

# The C interface's version from its header, as MAJOR.MINOR.
c_interface_version() {
  local major minor
  major=$(sed -n 's/^#define CORVANE_C_VERSION_MAJOR \([0-9]*\)$/\1/p' corvane/c/corvane.h)
  minor=$(sed -n 's/^#define CORVANE_C_VERSION_MINOR \([0-9]*\)$/\1/p' corvane/c/corvane.h)
  echo "$major.$minor"
}

# The C interface's ABI of the dev build (abidw, cut to the corvane_ functions and the types
# they reach) into $1.
dump_c_abi() {
  /usr/bin/python3 corvane/c/abi/c_abi.py dump build/dev/libcorvane.so "$1"
}

# The dev build's C interface has exactly the ABI recorded for its version: any difference
# fails, whether the change is compatible or not, until the baseline is recorded again with the
# version it needs (./build.sh c-abi-baseline).
check_c_abi() {
  echo "== C interface ABI (abidiff against the recorded baseline)"
  local version baseline current=build/dev/c_interface.abi status=0
  version=$(c_interface_version)
  baseline=corvane/c/abi/$version.abi
  if [ ! -f "$baseline" ]; then
    echo "no ABI baseline $baseline for C interface $version: run ./build.sh c-abi-baseline" >&2
    return 1
  fi
  dump_c_abi "$current"
  abidiff "$baseline" "$current" >build/dev/c_interface.abidiff || status=$?
  if ((status)); then
    cat build/dev/c_interface.abidiff
    echo "the C interface's ABI is not the one recorded for $version in $baseline:" \
      "change the version in corvane/c/corvane.h as the change needs, then run" \
      "./build.sh c-abi-baseline" >&2
    return 1
  fi
  echo "C interface $version: ABI as recorded ($(grep -c '<elf-symbol ' "$baseline") functions)"
}

# Records the C interface's ABI for the header's version, replacing the baseline before it.
# A removed or changed function needs a new major version, an added one a new minor version.
cmd_c_abi_baseline() {
  ensure_packages "${native_packages[@]}" abigail-tools
  build_preset dev >/dev/null
  local version old current=build/dev/c_interface.abi status=0 summary
  version=$(c_interface_version)
  old=$(find corvane/c/abi -name '*.abi' | head -n 1)
  dump_c_abi "$current"
  if [ -n "$old" ]; then
    summary=$(abidiff "$old" "$current") || status=$?
    local old_version new_major new_minor old_major old_minor
    old_version=$(basename "$old" .abi)
    IFS=. read -r old_major old_minor <<<"$old_version"
    IFS=. read -r new_major new_minor <<<"$version"
    if ((status & 8)) || grep -Eq '[1-9][0-9]* Removed|[1-9][0-9]* Changed' <<<"$summary"; then
      ((new_major > old_major)) || {
        echo "$summary"
        echo "an incompatible change of the C interface needs CORVANE_C_VERSION_MAJOR above $old_major" >&2
        return 1
      }
    elif ((status)); then
      ((new_major > old_major || (new_major == old_major && new_minor > old_minor))) || {
        echo "$summary"
        echo "functions added to the C interface need CORVANE_C_VERSION_MINOR above $old_minor" >&2
        return 1
      }
    fi
    rm -f "$old"
  fi
  cp "$current" "corvane/c/abi/$version.abi"
  echo "recorded corvane/c/abi/$version.abi"
}

# Builds only the demo and the stand-in it loads; the build's own lines are shown only when
# it fails, so the session is the first thing on the screen.
cmd_demo() {
  local trace=""
  if [ "${1:-}" = --trace ]; then
    [ -n "${2:-}" ] || { echo "usage: $0 demo --trace FILE [demo options]" >&2; exit 2; }
    trace="$2"
    shift 2
  fi
  ensure_packages "${native_packages[@]}"
  echo "building corvane-demo (preset dev) ..."
  cmake --preset dev >/dev/null
  local log=build/dev/demo-build.log targets=(corvane-demo)
  [ -z "$trace" ] || targets+=(quorin_trace corvane-trace)
  if ! cmake --build --preset dev -j "${CORVANE_JOBS:-$(nproc)}" --target "${targets[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "building corvane-demo failed (the lines above are in $log)" >&2
    exit 1
  fi
  if [ -z "$trace" ]; then
    ./build/dev/demo/corvane-demo "$@"
    return
  fi
  local status=0
  traced_demo dev "$trace" "$@" || status=$?
  local timeline="${trace%.jsonl}.timeline.json"
  ./build/dev/trace/corvane-trace timeline "$trace" >"$timeline"
  echo "trace: $trace"
  echo "timeline: $timeline (open it in https://ui.perfetto.dev or chrome://tracing)"
  echo "summary: build/dev/trace/corvane-trace summary $trace"
  return "$status"
}

cmd_demo_windows() {
  ensure_packages "${native_packages[@]}" "${windows_packages[@]}"
  build_preset mingw
  require_demo build/mingw/demo/corvane-demo.exe
  trap stop_wine EXIT
  # corvane.dll and quorinSDK.dll sit beside the program (see cmake/windows.cmake).
  cmake/wine-run.sh build/mingw/demo/corvane-demo.exe "$@"
}

# Runs every bench binary (its own output kept in build/bench/logs), then prints one table of
# every figure beside its peer and target (bench/targets.txt), writes the merged results to
# build/bench/results.json and draws the plots (bench/plots.txt) as SVG in build/bench.
# Arguments go to every binary (e.g. --benchmark_filter=text/). The repetitions of each
# binary's benchmarks run in random order among each other's, so that a figure and its peer
# are measured over the same stretch of time: on a shared machine the speed of a core drifts
# by a third from one second to the next, and two figures taken one after the other differ
# by that much without any change in the code.
cmd_bench() {
  ensure_packages "${native_packages[@]}" "${bench_packages[@]}"
  build_preset bench
  rm -rf build/bench/json build/bench/logs
  mkdir -p build/bench/json build/bench/logs
  for b in build/bench/bench/*_bench; do
    name=$(basename "$b")
    echo "running $name"
    "$b" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
      --benchmark_report_aggregates_only=true \
      --benchmark_min_time=0.05 --benchmark_out="build/bench/json/$name.json" \
      --benchmark_out_format=json "$@" >"build/bench/logs/$name.txt" 2>&1
  done
  python3 bench/report.py build/bench bench/targets.txt bench/plots.txt build/bench/json/*.json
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
  deps) all_packages ;;
  package) shift; ensure_packages "${native_packages[@]}"; check_installed_package ;;
  demo) shift; cmd_demo "$@" ;;
  demo-windows) shift; cmd_demo_windows "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  fuzz) shift; cmd_fuzz "$@" ;;
  c-abi-baseline) cmd_c_abi_baseline ;;
  *) echo "usage: $0 test | deps | package | demo | demo-windows | bench | fuzz [SECONDS] | c-abi-baseline" >&2; exit 2 ;;
esac
