#!/usr/bin/env bash
# Installs what is missing, builds, and then:
#   run      starts the program
#   test     runs every test in the normal build and in the sanitizer build,
#            then the headless tests under valgrind
#   bench    runs the benchmarks and the measuring script
#   longrun  runs the animation for 2000 revolutions without a window (2 min)
#   soak     runs the program under Xvfb for 10 minutes, reporting each minute
#   tidy     runs clang-tidy on every source of the project
#   package  makes the Debian package, checks it and its files with the
#            field's validators, and starts the program from it under Xvfb
#            (test does this too)
#   windows  cross-builds cvvd.exe for 64-bit Windows, runs the headless
#            tests under wine, makes cvvd-windows-x86_64.zip and runs the
#            program from it under wine on Xvfb (test does this too)
#   web      builds the program as a web page with Emscripten, makes
#            cvvd-web.zip and tests the page from it in headless Chromium
#            (test does this too, last)
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-run}
case "$what" in run | test | bench | longrun | soak | tidy | package | windows | web) ;; *)
  echo "usage: bash scripts/dev.sh run|test|bench|longrun|soak|tidy|package|windows|web" >&2
  exit 2
  ;;
esac

# Debian/Ubuntu packages: the program's build needs the first line (and
# libdecor's plugin draws its title bar on Wayland compositors that leave
# that to the program); the tests, the benchmarks and the measuring scripts
# need the rest.
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libwayland-dev libdecor-0-plugin-1-cairo)
real_window=(xvfb xdotool x11-xserver-utils python3 python3-xlib python3-pil weston xwayland openbox
  libegl-mesa0 libgl1-mesa-dri)
packaging=(librsvg2-bin dpkg-dev desktop-file-utils appstream lintian mandoc)
windows=(g++-mingw-w64-x86-64-posix wine wine64 zip googletest dpkg-dev)
web=(emscripten chromium chromium-driver python3-selenium zip dpkg-dev libgtest-dev libgmock-dev)
case "$what" in
  test) packages+=(libgtest-dev libgmock-dev valgrind "${real_window[@]}" "${packaging[@]}"
    "${windows[@]}" "${web[@]}") ;;
  package) packages+=("${real_window[@]}" "${packaging[@]}") ;;
  windows) packages+=("${real_window[@]}" "${windows[@]}" libgtest-dev libgmock-dev) ;;
  web) packages+=("${real_window[@]}" "${web[@]}") ;;
  bench | longrun | soak) packages+=(libbenchmark-dev "${real_window[@]}") ;;
  tidy) packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang-tidy) ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)

# The Debian package, made and checked as a packager and a user would.
package_checks() {
  echo "== the Debian package"
  cmake --preset package >/dev/null
  cmake --build --preset package -j "$jobs"
  (cd build/package && rm -f ./*.deb && cpack -G DEB >/dev/null)
  local deb python root
  deb=$(ls build/package/cvvd_*.deb)
  python=$(sed -n 's/^CVVD_PYTHON:[A-Z]*=//p' build/package/CMakeCache.txt)
  desktop-file-validate data/org.cvvd.Cvvd.desktop
  appstreamcli validate --no-net build/package/data/org.cvvd.Cvvd.metainfo.xml
  mandoc -T lint -W warning build/package/data/cvvd.6
  lintian --fail-on error --info "$deb" 2>&1 | { grep -v "running with root privileges" || true; }
  root=$(mktemp -d)
  # cmake --install honours DESTDIR and the prefix it is given.
  DESTDIR="$root/stage" cmake --install build/package --prefix /opt/cvvd >/dev/null
  for f in bin/cvvd share/applications/org.cvvd.Cvvd.desktop share/metainfo/org.cvvd.Cvvd.metainfo.xml \
    share/icons/hicolor/256x256/apps/org.cvvd.Cvvd.png share/man/man6/cvvd.6.gz; do
    [ -e "$root/stage/opt/cvvd/$f" ] || { echo "cmake --install left out $f" >&2; exit 1; }
  done
  dpkg -x "$deb" "$root/unpacked"
  "$python" tests/app/installed_test.py "$root/unpacked" -v
  rm -rf "$root"
  echo "package $deb: checked"
}

# SDL2's source, of the version given, with Debian's patches, into a folder.
# It comes through a private apt state whose sources are this machine's own,
# as deb-src; the machine's own apt state is left alone.
sdl2_source() {
  local version=$1 into=$2 apt
  apt=$(mktemp -d)
  mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial"
  : >"$apt/empty.list"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] && sed -n 's/^deb /deb-src /p' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  local opts=(-o APT::Sandbox::User=root -o "Dir::Etc::SourceList=$apt/empty.list"
    -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::State=$apt/state" -o "Dir::Cache=$apt/cache")
  apt-get "${opts[@]}" update -qq
  (cd "$apt" && apt-get "${opts[@]}" source --download-only -qq "libsdl2=$version" 2>/dev/null)
  mkdir -p "$(dirname "$into")"  # dpkg-source puts the tarballs beside it
  dpkg-source -x --no-check "$apt"/libsdl2_*.dsc "$into" >/dev/null
  rm -rf "$apt"
}

# SDL2 and GoogleTest built for Windows, from the sources of the very
# versions this machine's Debian has, into build/windows-deps; rebuilt when
# missing or when Debian's SDL2 moved on.
windows_deps() {
  local deps=build/windows-deps version
  version=$(dpkg-query -W -f='${Version}' libsdl2-dev)
  if [ "$(cat "$deps/sdl2/version" 2>/dev/null)" != "$version" ]; then
    echo "building SDL2 $version for Windows"
    rm -rf "$deps/sdl2" "$deps/sdl2-src" "$deps/sdl2-build"
    sdl2_source "$version" "$deps/sdl2-src"
    cmake -S "$deps/sdl2-src" -B "$deps/sdl2-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DSDL_TEST=OFF -DSDL_SHARED=ON -DSDL_STATIC=OFF -DCMAKE_INSTALL_PREFIX="$PWD/$deps/sdl2" \
      >/dev/null
    cmake --build "$deps/sdl2-build" -j "$jobs" >/dev/null
    cmake --install "$deps/sdl2-build" >/dev/null
    echo "$version" >"$deps/sdl2/version"
    rm -rf "$deps/sdl2-src" "$deps/sdl2-build"
  fi
  if [ ! -f "$deps/gtest/lib/libgtest.a" ]; then
    echo "building GoogleTest for Windows"
    cmake -S /usr/src/googletest -B "$deps/gtest-build" -G Ninja -DBUILD_GMOCK=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$PWD/$deps/gtest" >/dev/null
    cmake --build "$deps/gtest-build" -j "$jobs" >/dev/null
    cmake --install "$deps/gtest-build" >/dev/null
    rm -rf "$deps/gtest-build"
  fi
  # Wine's own folder, never the home folder's; made once (a minute at most).
  export WINEPREFIX=$PWD/$deps/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  if [ ! -d "$WINEPREFIX/drive_c" ]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
}

# cvvd.exe, its tests under wine, and the zip a Windows user takes away.
windows_checks() {
  echo "== the Windows build, under wine"
  windows_deps
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"
  ctest --preset windows -j "$jobs"
  local out=build/windows zip python
  rm -rf "$out/zip" "$out/cvvd-windows-x86_64.zip"
  mkdir -p "$out/zip"
  cp "$out/cvvd.exe" "$out/SDL2.dll" "$out/zip/"
  cp LICENSE "$out/zip/LICENSE.txt"
  cp build/windows-deps/sdl2/share/licenses/SDL2/LICENSE.txt "$out/zip/SDL2-LICENSE.txt"
  (cd "$out/zip" && zip -q -X ../cvvd-windows-x86_64.zip ./*)
  # Where the Linux program puts the curve, to compare with.
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target cvvd_expected_points >/dev/null
  python=$(sed -n 's/^CVVD_PYTHON:[A-Z]*=//p' "$out/CMakeCache.txt")
  CVVD_POINTS=build/$preset/tests/cvvd_expected_points \
    "$python" tests/app/windows_window_test.py "$out/cvvd-windows-x86_64.zip" -v
  wineserver -k || true
  echo "Windows zip $out/cvvd-windows-x86_64.zip: checked"
}

if [ "$what" = package ]; then
  package_checks
  exit 0
fi
# The web page: SDL2 built with Emscripten from the source of Debian's
# version, cached outside the clone by version (its configure step alone takes
# minutes); Emscripten's frozen cache copied to a writable one beside it.
web_checks() {
  echo "== the web page, in headless Chromium"
  local version cache
  version=$(dpkg-query -W -f='${Version}' libsdl2-dev)
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/cvvd
  export CVVD_EM_CACHE=$cache/emscripten CVVD_WEB_SDL2=$cache/sdl2-web-$version
  export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # Debian's acorn, whatever node is on PATH
  [ -d "$CVVD_EM_CACHE" ] || { mkdir -p "$cache" && cp -r /usr/share/emscripten/cache "$CVVD_EM_CACHE"; }
  if [ ! -f "$CVVD_WEB_SDL2/lib/libSDL2.a" ]; then
    echo "building SDL2 $version with Emscripten (a few minutes, once)"
    local work
    work=$(mktemp -d)
    sdl2_source "$version" "$work/src"
    EM_CACHE=$CVVD_EM_CACHE emcmake cmake -S "$work/src" -B "$work/build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DSDL_TEST=OFF -DSDL_SHARED=OFF -DSDL_STATIC=ON \
      -DCMAKE_INSTALL_PREFIX="$CVVD_WEB_SDL2" >/dev/null
    EM_CACHE=$CVVD_EM_CACHE cmake --build "$work/build" -j "$jobs" >/dev/null
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
  fi
  cmake --preset web >/dev/null
  cmake --build --preset web -j "$jobs"
  local out=build/web python points
  rm -rf "$out/zip" "$out/counting" "$out/cvvd-web.zip"
  mkdir -p "$out/zip" "$out/counting"
  cp web/index.html "$out/cvvd.js" "$out/cvvd.wasm" "$out/zip/"
  (cd "$out/zip" && zip -q -X ../cvvd-web.zip ./*)
  cp tests/web/counting.html "$out"/bench/cvvd_counting.* "$out/counting/"
  # Where the Linux program puts the curve and the trace, to compare with.
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target cvvd_expected_points >/dev/null
  python=$(sed -n 's/^CVVD_PYTHON:[A-Z]*=//p' "build/$preset/CMakeCache.txt")
  CVVD_POINTS=build/$preset/tests/cvvd_expected_points \
    "$python" tests/web/web_test.py "$out/cvvd-web.zip" "$out/counting" -v
  echo "web page $out/cvvd-web.zip: checked"
}

if [ "$what" = windows ] || [ "$what" = web ]; then
  preset=release
  [ -n "${CI:-}" ] && preset=ci
  "${what}_checks"
  exit 0
fi

if [ "$what" = tidy ]; then
  # Its own configuration, so the benchmarks' sources are in the compile database too.
  cmake -S . -B build/tidy -G Ninja -DCVVD_BENCH=ON >/dev/null
  ls app/*.cpp sim/*.cpp tests/{app,sim,support}/*.cpp bench/*.cpp |
    xargs -P "$jobs" -n 1 clang-tidy -p build/tidy --quiet 2>&1 |
    { grep -v "^[0-9]* warnings generated\.$" || true; }
  echo "clang-tidy: clean"
  exit 0
fi

# CI builds with warnings as errors. The tests run twice: in the normal build,
# then in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
preset=release
[ -n "${CI:-}" ] && preset=ci
case "$what" in bench | longrun | soak) preset=bench ;; esac
presets=("$preset")
[ "$what" = test ] && presets+=(asan)

# run builds the program alone; the others build everything of their preset.
targets=()
[ "$what" = run ] && targets=(--target cvvd)
for p in "${presets[@]}"; do
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs" "${targets[@]}"
done

case "$what" in
  run) exec "build/$preset/cvvd" ;;
  test)
    for p in "${presets[@]}"; do
      echo "== tests: $p build"
      ctest --preset "$p" -j "$jobs"
    done
    # The long comparisons of whole runs are left to the two builds above:
    # under valgrind they would take many minutes.
    echo "== headless tests under valgrind"
    for t in cvvd_sim_tests cvvd_app_tests; do
      valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite -q \
        "build/$preset/tests/$t" --gtest_brief=1 --gtest_filter=-DeferredDrawing.*:LongRun.*
    done
    package_checks
    windows_checks
    web_checks
    ;;
  bench) echo "machine: $(nproc) cores" && exec cmake --build --preset "$preset" --target run_benchmarks ;;
  longrun) exec "build/$preset/bench/cvvd_long_run" ;;
  soak) exec cmake --build --preset "$preset" --target soak ;;
esac
