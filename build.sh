#!/usr/bin/env bash
# The one entry point: ./build.sh test | deps | package | package-windows | demo | demo-windows
#   | bench | docs | c-abi-baseline | fuzz
#   CORVANE_JOBS=N sets the build's parallel jobs (default: every processor)
#   test          install what is missing, then build and run every test build: the native
#                 ones (dev, asan, tsan, each with the demo session traced and replayed), the
#                 fuzz targets over their seeds and for a fixed number of executions each, the
#                 installed package, the reference, the C interface's ABI, the .NET and Python
#                 bindings against the dev and asan builds, then the Windows build (mingw,
#                 cross-built with MinGW-w64) with its tests under Wine, the text differential
#                 comparison between the Windows build and the native one, and the Windows
#                 package; each a leg (see leg), and a line per leg with its time and a verdict
#                 at the end
#   deps          install what every build and test needs and is missing, and nothing else
#   package       build the release package, install it into build/release-install and
#                 check it as host projects use it (also a leg of test)
#   package-windows  build the Windows package (preset mingw-release, CPack ZIPs), unpack it
#                 and build and run a MinGW host against it under Wine (also a leg of test)
#   demo [OPTIONS]  install what the demo needs and is missing, build it (preset release), run
#                 the demo session on the stand-in; with --trace FILE among the options, the
#                 session is recorded into FILE by the tracing vendor library, with its
#                 timeline written beside it
#   demo-windows  the same session built for Windows, run under Wine on quorinSDK.dll
#   bench         build the release benchmark suite, run it, print the table of every figure
#                 beside its peer and target, write build/bench/results.json and the plots
#   docs          build the reference of the public headers (Doxygen, docs/Doxyfile) into
#                 build/docs/html; a warning, such as an undocumented public name, fails it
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
# What ./build.sh demo needs: a compiler and the build tools, nothing for the tests.
demo_packages=(cmake ninja-build g++ gcc)
fuzz_targets=(text entry_points account c_interface trace_reader)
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

jobs=${CORVANE_JOBS:-$(nproc)}

build_preset() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

# Builds preset $1 and runs its tests; the other arguments go to ctest.
build_and_test() {
  build_preset "$1"
  ctest --preset "$@"
}

# The legs of a run and what came of them, in order.
leg_names=()
leg_seconds=()
leg_statuses=()

# One leg of a run: `leg NAME COMMAND [ARGS...]` prints "== NAME", runs the command (a function
# of this file or a program) in a subshell with errexit on, so that its first failing step ends
# the leg, and notes its time and exit status; the run goes on with the next leg, and
# legs_summary ends it with a line per leg and the verdict. A new check (another door, a
# binding, the documentation) joins ./build.sh test as one more `leg` line in cmd_test.
leg() {
  local name="$1" start status
  shift
  echo "== $name"
  start=$(date +%s)
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  leg_names+=("$name")
  leg_seconds+=($(($(date +%s) - start)))
  leg_statuses+=("$status")
  ((status == 0)) || echo "== $name: FAILED (exit status $status)" >&2
}

# Seconds as "1m 05s" (or "42s").
duration() {
  if (($1 >= 60)); then printf '%dm %02ds' $(($1 / 60)) $(($1 % 60)); else printf '%ds' "$1"; fi
}

# A line per leg with its time and result, then the verdict; fails when a leg failed.
legs_summary() {
  local i total=0 failed=()
  echo "== summary"
  for i in "${!leg_names[@]}"; do
    local result=passed
    if ((leg_statuses[i] != 0)); then
      result="FAILED (exit status ${leg_statuses[i]})"
      failed+=("${leg_names[i]}")
    fi
    printf '%-34s %9s  %s\n' "${leg_names[i]}" "$(duration "${leg_seconds[i]}")" "$result"
    total=$((total + leg_seconds[i]))
  done
  if ((${#failed[@]})); then
    local list
    list=$(printf '%s, ' "${failed[@]}")
    printf '%s: FAILED (%d of %d legs: %s), %s\n' "$0 $1" "${#failed[@]}" "${#leg_names[@]}" \
      "${list%, }" "$(duration "$total")"
    return 1
  fi
  local legs="${#leg_names[@]} legs"
  [ "$legs" != "1 legs" ] || legs="1 leg"
  printf '%s: passed (%s), %s\n' "$0 $1" "$legs" "$(duration "$total")"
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
    leg "$p" build_and_test "$p"
    leg "trace and replay ($p)" check_trace_replay "$p"
  done
  # Each target over its seeds, then a fixed number of executions.
  leg fuzz build_and_test fuzz
  leg "installed package" check_installed_package
  leg reference check_docs
  leg "C interface ABI" check_c_abi
  leg ".NET binding" check_dotnet dev asan
  leg "Python binding" check_python dev asan
  trap stop_wine EXIT
  # The Windows build; its tests run under Wine.
  leg mingw build_and_test mingw --label-exclude differential
  leg "trace and replay (mingw)" check_trace_replay_windows
  leg "text differential" text_differential
  leg "Windows package" check_windows_package
  legs_summary test
}

# The Windows build under Wine against the native build (dev), one text helper at a time.
text_differential() {
  ctest --preset mingw --label-regex differential
  grep -h '^textdiff: .*compared' build/mingw/Testing/Temporary/LastTest.log || true
}

# The .NET binding (bindings/dotnet): the library, its tests and the example host
# (examples/dotnet) built with Mono's C# compiler at the language level the binding keeps to,
# then the tests and the example run on Mono against the native library of each build named
# (libcorvane.so found through LD_LIBRARY_PATH, as a host finds it). Under asan the sanitizer's
# runtime is preloaded, since Mono itself is not built with it, and the C++ runtime with it:
# Mono does not load libstdc++ before libcorvane.so, and the sanitizer must find the exception
# functions it intercepts when it starts. Leak detection is off there, because the Mono runtime
# keeps memory to the end on purpose and would be reported for it.
check_dotnet() {
  local out=build/dotnet preset
  rm -rf "$out" && mkdir -p "$out"
  local mcs=(mcs -langversion:7.2 -warnaserror+ -nologo -debug)
  "${mcs[@]}" -target:library -out:"$out/Corvane.dll" bindings/dotnet/src/*.cs
  "${mcs[@]}" -r:"$out/Corvane.dll" -out:"$out/Corvane.Tests.exe" bindings/dotnet/tests/*.cs
  "${mcs[@]}" -r:"$out/Corvane.dll" -out:"$out/corvane-dotnet-example.exe" examples/dotnet/*.cs
  for preset in "$@"; do
    echo "== .NET binding on Mono against the $preset build"
    local env=(LD_LIBRARY_PATH="$PWD/build/$preset")
    if [ "$preset" = asan ]; then
      env+=(LD_PRELOAD="$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libstdc++.so.6)"
            ASAN_OPTIONS=detect_leaks=0:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1)
    fi
    env "${env[@]}" mono --debug "$out/Corvane.Tests.exe"
    env "${env[@]}" mono --debug "$out/corvane-dotnet-example.exe"
  done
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
# (stripped) into build/release-install, with no vendor library of ours in it, then with the
# stand_in and trace components, each in its own folder; its soname and version header, every
# public header, and the example host project (examples/consumer) built and run on the
# stand-in through find_package, through pkg-config (with CMake and with a plain compiler
# command) and as a subproject; then a host traced by the installed tracing library.
check_installed_package() {
  build_preset release
  local prefix="$PWD/build/release-install"
  local component
  rm -rf "$prefix" build/consumer-*
  cmake --install build/release --prefix "$prefix" --strip >/dev/null
  check_vendor_names "$prefix" default
  for component in stand_in trace; do
    cmake --install build/release --prefix "$prefix" --strip --component "$component" >/dev/null
  done
  check_vendor_names "$prefix" components
  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  check_version "$prefix"
  check_public_headers "$prefix"
  consumer_as_subproject
  consumer_below_language_level
  # The hosts find the stand-in on the loader's path, as they would a vendor library outside
  # the system's folders: the installed corvane never looks in lib/corvane/stand-in itself.
  local -x LD_LIBRARY_PATH="$prefix/lib/corvane/stand-in"
  # With the stand-in's imported target, then with no C++ level of its own, then one below
  # corvane's: the package lifts it to corvane's.
  consumer_with_cmake find_package -DCMAKE_PREFIX_PATH="$prefix" -DCONSUMER_STAND_IN=ON
  consumer_with_cmake find_package-cxx17 -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_STANDARD=17
  consumer_with_cmake pkg-config -DCONSUMER_PACKAGE=pkg-config -DCMAKE_PREFIX_PATH="$prefix"
  consumer_with_pkg_config
  consumer_traced "$prefix"
  check_c_host "$prefix"
}

# Files named like the vendor library under prefix $1: none in the default install ($2
# default); with the components ($2 components), the stand-in in lib/corvane/stand-in and the
# tracing library in lib/corvane/trace, and nothing anywhere else.
check_vendor_names() {
  local found misplaced
  found=$(cd "$1" && find . -iname '*quorinSDK*' ! -type d | sort)
  if [ "$2" = default ]; then
    [ -z "$found" ] || package_failure "the default install holds a vendor library: $found"
    echo "default install: no vendor library of ours in it"
    return
  fi
  misplaced=$(grep -v -e '^\./lib/corvane/stand-in/' -e '^\./lib/corvane/trace/' <<<"$found" || true)
  [ -z "$misplaced" ] || package_failure "vendor library files outside their folders: $misplaced"
  grep -qx '\./lib/corvane/stand-in/\(libquorinSDK\.so\|quorinSDK\.dll\)' <<<"$found" ||
    package_failure "the stand_in component holds no stand-in in lib/corvane/stand-in: $found"
  echo "components: the stand-in only in lib/corvane/stand-in, the tracing library in" \
    "lib/corvane/trace"
}

# The example host run with the installed tracing library in front of the installed stand-in,
# and its trace read by the installed corvane-trace.
consumer_traced() {
  local trace=build/consumer-find_package/session.jsonl
  LD_PRELOAD="$1/lib/corvane/trace/libquorin_trace.so" QUORIN_TRACE_FILE="$trace" \
    build/consumer-find_package/corvane_consumer >/dev/null
  "$1/bin/corvane-trace" summary "$trace" >build/consumer-find_package/summary.txt ||
    package_failure "the installed corvane-trace cannot read the installed library's trace"
  grep -q 'device_init' build/consumer-find_package/summary.txt ||
    package_failure "the installed tracing library's trace has no device_init"
  echo "consumer traced by the installed tracing library, read by the installed corvane-trace"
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
  check_thread_numbers "$dir/first.out" "$dir/first.jsonl"
  check_thread_numbers "$dir/replayed.out" "$dir/replayed.jsonl"
  # Programs under Wine end their lines with CR LF.
  tr -d '\r' <"$dir/replayed.out" | grep -q '^replay: 0 divergences, 0 recorded calls not made$' ||
    { grep '^replay' "$dir/replayed.out"; echo "the replay diverged" >&2; return 1; }
  grep '^replay: ' "$dir/replayed.out"
  "$tool" compare "$seen/first.jsonl" "$seen/replayed.jsonl"
}

# The demo's console ($1) and its trace ($2) number threads alike: the callbacks the trace
# holds on each thread are the host events the console printed behind that thread's number.
check_thread_numbers() {
  local console trace
  # Programs under Wine end their lines with CR LF.
  console=$(tr -d '\r' <"$1" | sed -n 's/^\[[a-z]* thread \([0-9]*\)\] callBackOn.*/\1/p' |
              sort -n | uniq -c)
  trace=$(grep '"type":"callback"' "$2" | sed -n 's/^[^}]*"thread":\([0-9]*\).*/\1/p' |
            sort -n | uniq -c)
  if [ "$console" != "$trace" ]; then
    echo "$1 and $2 number threads differently (events a thread, console then trace):" >&2
    diff <(echo "$console") <(echo "$trace") >&2 || true
    return 1
  fi
  echo "threads: $(wc -l <<<"$trace"), numbered alike by the console and the trace"
}

check_trace_replay() {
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
  local dir="$windows_trace_dir"
  rm -rf "$dir" && mkdir -p "$dir/bin"
  cp build/mingw/demo/corvane-demo.exe build/mingw/demo/corvane.dll \
    build/mingw/trace/lib/quorinSDK.dll "$dir/bin/"
  verify_trace_replay "$dir" "Z:$PWD/$dir" trace_tool_windows traced_demo_windows
}

# The Windows package as a Windows host uses it: the mingw-release build packed by CPack into a
# ZIP a component (build/mingw-release/package), the library's unpacked alone and checked to
# hold no vendor library of ours, then the stand-in's and the tracing tools' into the same
# tree; the example host cross-built against that tree with find_package, linked with the
# stand-in, and run under Wine with the DLLs beside it.
check_windows_package() {
  build_preset mingw-release
  local packages=build/mingw-release/package tree="$PWD/build/windows-package/corvane"
  local consumer=build/consumer-windows
  rm -rf "$packages" "$tree" "$consumer" && mkdir -p "$tree"
  cpack --preset mingw-release >/dev/null
  (cd "$tree" && cmake -E tar xf "$OLDPWD/$packages"/corvane-*-win64-library.zip)
  local file
  for file in bin/corvane.dll lib/libcorvane.dll.a include/corvane/facade/class_device_sdk.h \
              include/corvane/version.h lib/cmake/corvane/corvaneConfig.cmake \
              lib/pkgconfig/corvane.pc; do
    [ -f "$tree/$file" ] || package_failure "the Windows package has no $file"
  done
  check_vendor_names "$tree" default
  for file in "$packages"/corvane-*-win64-{stand_in,trace}.zip; do
    (cd "$tree" && cmake -E tar xf "$OLDPWD/$file")
  done
  check_vendor_names "$tree" components
  (cd "$packages" && ls -- *.zip)
  cmake -S examples/consumer -B "$consumer" -G Ninja --no-warn-unused-cli -DCONSUMER_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -Dcorvane_DIR="$tree/lib/cmake/corvane" -DCONSUMER_STAND_IN=ON >/dev/null
  nice cmake --build "$consumer" -j "$jobs" >/dev/null
  [ -f "$consumer/quorinSDK.dll" ] && [ -f "$consumer/corvane.dll" ] ||
    package_failure "the Windows host's build did not place corvane.dll and quorinSDK.dll beside it"
  CORVANE_WINEPREFIX="$PWD/build/mingw/wineprefix" cmake/wine-run.sh \
    "$consumer/corvane_consumer.exe" | tr -d '\r'
  echo "consumer (Windows, from the unpacked package, under Wine): built and ran"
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
  nice cmake --build "$dir" -j "$jobs" >/dev/null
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

# Builds only the demo and the stand-in it loads (with --trace FILE among the options, the
# tracing library and corvane-trace too) in the release build, which needs nothing of the
# tests; the build's own lines are shown only when it fails, so the session is the first thing
# on the screen. Every option goes to the demo, --trace FILE included.
cmd_demo() {
  local trace="" i
  local -a args=("$@")
  for ((i = 0; i + 1 < ${#args[@]}; i++)); do
    [ "${args[i]}" != --trace ] || trace="${args[i + 1]}"
  done
  ensure_packages "${demo_packages[@]}"
  echo "building corvane-demo (preset release) ..."
  cmake --preset release >/dev/null
  local log=build/release/demo-build.log targets=(corvane-demo)
  [ -z "$trace" ] || targets+=(quorin_trace corvane-trace)
  if ! cmake --build --preset release -j "$jobs" --target "${targets[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    echo "building corvane-demo failed (the lines above are in $log)" >&2
    exit 1
  fi
  if [ -z "$trace" ]; then
    ./build/release/demo/corvane-demo "$@"
    return
  fi
  local status=0
  traced_demo release "$trace" "$@" || status=$?
  [ -s "$trace" ] || return "$status"
  local timeline="${trace%.jsonl}.timeline.json"
  ./build/release/trace/corvane-trace timeline "$trace" >"$timeline"
  echo "trace: $trace"
  echo "timeline: $timeline (open it in https://ui.perfetto.dev or chrome://tracing)"
  echo "summary: build/release/trace/corvane-trace summary $trace"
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

# The reference from docs/Doxyfile into build/docs/html. Doxygen fails on its first warning:
# an undocumented public name of the headers it reads, or a broken reference.
check_docs() {
  rm -rf build/docs && mkdir -p build/docs
  CORVANE_DOCS_OUTPUT=build/docs doxygen docs/Doxyfile ||
    { echo "the reference has warnings (above): document every public name" >&2; return 1; }
  echo "reference: build/docs/html/index.html"
}

cmd_docs() {
  ensure_packages doxygen
  check_docs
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
  package)
    ensure_packages "${native_packages[@]}"
    leg "installed package" check_installed_package
    legs_summary package
    ;;
  package-windows)
    ensure_packages "${native_packages[@]}" "${windows_packages[@]}"
    trap stop_wine EXIT
    leg "Windows package" check_windows_package
    legs_summary package-windows
    ;;
  demo) shift; cmd_demo "$@" ;;
  demo-windows) shift; cmd_demo_windows "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  docs) cmd_docs ;;
  fuzz) shift; cmd_fuzz "$@" ;;
  c-abi-baseline) cmd_c_abi_baseline ;;
  *)
    echo "usage: $0 test | deps | package | package-windows | demo [OPTIONS] | demo-windows |" \
      "bench | docs | fuzz [SECONDS] | c-abi-baseline" >&2
    exit 2
    ;;
esac
