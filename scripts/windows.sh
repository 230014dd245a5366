#!/usr/bin/env bash
# dev.sh windows: cvvd.exe cross-built with mingw-w64, against SDL2 and
# GoogleTest built for Windows from the sources of the very versions this
# machine's Debian has (into build/windows-deps, once); its headless tests
# under wine, the zip a Windows user takes away, and the program run from it,
# unzipped, under wine on Xvfb.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build unit window windows
echo "== the Windows build, under wine"
deps=$PWD/build/windows-deps
toolchain=-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64-x86_64.cmake

# SDL2, built again when Debian's SDL2 moved on.
windows_sdl2() {
  local version=$1 src=$deps/sdl2.src
  [ "$(cat "$deps/sdl2/version" 2>/dev/null)" = "$version" ] && return 0
  echo "building SDL2 $version for Windows"
  sdl2_source "$version" "$src"
  install_built "$deps/sdl2" cmake -S "$src" "$toolchain" -DSDL_TEST=OFF -DSDL_SHARED=ON \
    -DSDL_STATIC=OFF
  echo "$version" >"$deps/sdl2/version"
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

cmake --workflow --preset windows
out=build/windows
rm -rf "$out/zip" "$out/cvvd-windows-x86_64.zip"
mkdir -p "$out/zip"
cp "$out/cvvd.exe" "$out/SDL2.dll" "$out/zip/"
cp LICENSE "$out/zip/LICENSE.txt"
cp "$deps/sdl2/share/licenses/SDL2/LICENSE.txt" "$out/zip/SDL2-LICENSE.txt"
(cd "$out/zip" && zip -q -X ../cvvd-windows-x86_64.zip ./*)
# Where the Linux program puts the curve, to compare with.
build "$preset" --target cvvd_expected_points >/dev/null
CVVD_POINTS=build/$preset/tests/cvvd_expected_points \
  "$(cvvd_python "$out")" tests/app/windows_window_test.py "$out/cvvd-windows-x86_64.zip" -v
wineserver -k || true
echo "Windows zip $out/cvvd-windows-x86_64.zip: checked"
