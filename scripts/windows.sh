#!/usr/bin/env bash
# dev.sh windows: cvvd.exe cross-built with mingw-w64, against SDL2 and
# GoogleTest built for Windows from the sources of the very versions this
# machine's Debian has (into build/windows-deps, once); its headless tests
# under wine; the zip and the Windows Installer package a Windows user takes
# away, and the program run from each under wine on Xvfb: unzipped, and
# installed (and removed again) in a wine prefix of its own.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build unit window windows
echo "== the Windows build, under wine"
deps=$PWD/build/windows-deps
toolchain=-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-x86_64.cmake

# SDL2, built again when Debian's SDL2 moved on. SDL2.dll names its sources
# in its messages: as SDL2/..., not where they were built, and the time the
# linker stamps into it is that of its Debian release, not of the commit it
# was first built for, so that the release holds the same bytes wherever and
# after whichever commit it is built.
windows_sdl2() {
  local version=$1 src=$deps/sdl2.src stamp="$1, source paths mapped, its release's time"
  [ "$(cat "$deps/sdl2/version" 2>/dev/null)" = "$stamp" ] && return 0
  echo "building SDL2 $version for Windows"
  sdl2_source "$version" "$src"
  SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/debian/changelog" -STimestamp) \
    install_built "$deps/sdl2" cmake -S "$src" "$toolchain" -DSDL_TEST=OFF -DSDL_SHARED=ON \
    -DSDL_STATIC=OFF "-DCMAKE_C_FLAGS=-ffile-prefix-map=$src=SDL2"
  echo "$stamp" >"$deps/sdl2/version"
  rm -rf "$src"
}

windows_gtest() {
  [ -f "$deps/gtest/lib/libgtest.a" ] && return 0
  echo "building GoogleTest for Windows"
  install_built "$deps/gtest" cmake -S /usr/src/googletest "$toolchain" -DBUILD_GMOCK=OFF
}

# Wine's own folder, never the home folder's; made once (a minute at most).
wine_prefix() {
  [ -d "$WINEPREFIX/drive_c" ] && return 0
  wineboot -i >/dev/null 2>&1
  wineserver -w
}

version=$(sdl2_version)
locked "$deps/sdl2.lock" windows_sdl2 "$version"
locked "$deps/gtest.lock" windows_gtest
export WINEPREFIX=$deps/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
locked "$deps/wine.lock" wine_prefix
# One server for the whole step, and the prefix's services started once:
# Debian's server ends with its last program, and every test would start
# them again, for seconds. They keep the standard streams of the program that
# starts them, and would hold a test's open: started here with none. (A
# server that is there already stays as it is.)
wineserver -p 2>/dev/null || true
trap 'wineserver -k || true' EXIT
wine wineboot </dev/null >/dev/null 2>&1

# Where the Linux program puts the curve, for the window suites to compare with.
build "$preset" --target cvvd_expected_points >/dev/null
export CVVD_POINTS=$PWD/build/$preset/tests/cvvd_expected_points
# Built, then every test labelled for it: the headless tests under wine, and
# the zip's and the installer's suites (labelled windows), which make the
# packages first, and the installer package of the next version to upgrade to.
cmake --workflow --preset windows
out=build/windows
version_fields
zip=$out/cvvd-windows-x86_64.zip msi=$out/cvvd-$cvvd_version-x64.msi
echo "Windows zip $zip ($(stat -c %s "$zip") bytes) and package $msi ($(stat -c %s "$msi") bytes): checked"
