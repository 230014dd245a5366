#!/usr/bin/env bash
# dev.sh web: the program built as a web page with Emscripten, zipped as
# cvvd-web.zip, and the page tested from the zip, served on 127.0.0.1, in
# headless Chromium; with it the counting build, for the pace.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build unit window web
echo "== the web page, in headless Chromium"
version=$(sdl2_version)
export CVVD_EM_CACHE=$cache/emscripten CVVD_WEB_SDL2=$cache/sdl2-web-$version
export EM_CACHE=$CVVD_EM_CACHE
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}  # Debian's acorn, whatever node is on PATH

# Emscripten's frozen cache, copied to a writable one.
em_cache() {
  [ -d "$EM_CACHE" ] && return 0
  rm -rf "$EM_CACHE.new"
  cp -r /usr/share/emscripten/cache "$EM_CACHE.new"
  mv "$EM_CACHE.new" "$EM_CACHE"
}

# SDL2 built with Emscripten from the source of Debian's version, cached
# outside the clone by version: its configure step alone takes minutes.
web_sdl2() {
  local src=$CVVD_WEB_SDL2.src
  [ -f "$CVVD_WEB_SDL2/lib/libSDL2.a" ] && return 0
  echo "building SDL2 $version with Emscripten (a few minutes, once)"
  sdl2_source "$version" "$src"
  install_built "$CVVD_WEB_SDL2" emcmake cmake -S "$src" -DSDL_TEST=OFF -DSDL_SHARED=OFF \
    -DSDL_STATIC=ON
  rm -rf "$src"
}

locked "$EM_CACHE.lock" em_cache
locked "$CVVD_WEB_SDL2.lock" web_sdl2

build web
out=build/web
rm -rf "$out/zip" "$out/counting" "$out/cvvd-web.zip"
mkdir -p "$out/zip" "$out/counting"
cp web/index.html "$out/cvvd.js" "$out/cvvd.wasm" "$out/zip/"
(cd "$out/zip" && zip -q -X ../cvvd-web.zip ./*)
cp tests/web/counting.html "$out"/bench/cvvd_counting.* "$out/counting/"
# Where the Linux program puts the curve and the trace, to compare with.
build "$preset" --target cvvd_expected_points >/dev/null
CVVD_POINTS=build/$preset/tests/cvvd_expected_points \
  "$(cvvd_python "build/$preset")" tests/web/web_test.py "$out/cvvd-web.zip" "$out/counting" -v
echo "web page $out/cvvd-web.zip: checked"
