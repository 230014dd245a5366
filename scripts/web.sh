#!/usr/bin/env bash
# dev.sh web: the program built as a web page with Emscripten, into
# cvvd-web.zip and the single file cvvd-VERSION.html, with the counting
# build, for the pace, and the floor build that the measuring script
# compares with; then the page's suites (CTest's label web) in Chromium,
# Firefox and WebKit, side by side. This script prepares the tools and the
# build, and chooses what runs:
#   bash scripts/web.sh             the suites
#   bash scripts/web.sh lighthouse  no suites: Lighthouse's scores for the
#                                   page instead (bench/lighthouse.py)
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build unit window web
echo "== the web page, in Chromium, Firefox and WebKit"
version=$(sdl2_version)
# SDL2 with only what the page uses, video and events, lean (none of its
# blitters, RLE or YUV conversions: the page presents on its own) and made
# small: the folder's name says so, so it never mixes with a build of
# every subsystem.
export CVVD_EM_CACHE=$cache/emscripten CVVD_WEB_SDL2=$cache/sdl2-web-video-events-lean-Oz-$version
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
  local off=() sub
  for sub in AUDIO RENDER JOYSTICK HAPTIC HIDAPI POWER FILE LOADSO FILESYSTEM SENSOR \
    LOCALE MISC OPENGL OPENGLES DUMMYVIDEO OFFSCREEN DISKAUDIO DUMMYAUDIO; do
    off+=("-DSDL_$sub=OFF")
  done
  install_built "$CVVD_WEB_SDL2" sdl2_configure -S "$src" -DSDL_TEST=OFF -DSDL_SHARED=OFF \
    -DSDL_STATIC=ON "${off[@]}" -DCMAKE_C_FLAGS=-DSDL_LEAN_AND_MEAN=1 \
    "-DCMAKE_C_FLAGS_RELEASE=-Oz -DNDEBUG"
  rm -rf "$src"
}

# sdl2_configure ARG...: SDL2's configure with Emscripten. It asks the
# compiler some 160 questions, a second or two each; their answers for
# Debian's SDL2 and Emscripten of today are kept in web/sdl2-checks.cmake
# and seed it (the same SDL_config.h, the same library, in a second). For
# any other pair it asks them all and leaves its answers in
# build/web/sdl2-checks.cmake, to be kept in place of the file.
sdl2_configure() {
  local checks=$PWD/web/sdl2-checks.cmake pair build=$CVVD_WEB_SDL2.work/build
  pair="# for: SDL2 $version, Emscripten $(emcc -dumpversion)"
  if grep -qxF "$pair" "$checks"; then
    emcmake cmake -C "$checks" "$@"
    return
  fi
  echo "web/sdl2-checks.cmake is for another SDL2 or Emscripten: SDL2's configure asks again" >&2
  emcmake cmake "$@"
  mkdir -p build/web
  { sed -n 1,5p "$checks"
    echo "$pair"
    sed -En 's/^((HAVE_|LIBC_|COMPILER_|STDC_HEADERS)[A-Za-z0-9_]*):INTERNAL=(.*)$/set(\1 "\3" CACHE INTERNAL "")/p' \
      "$build/CMakeCache.txt"
  } >build/web/sdl2-checks.cmake
  echo "its answers: build/web/sdl2-checks.cmake, to keep as web/sdl2-checks.cmake" >&2
}

# npm_tools FOLDER: installs, from the package.json and package-lock.json
# in FOLDER, what they name into the cache, kept by the lock file's hash,
# and prints where its node_modules are. Checked against the lock file's
# hashes, no install scripts run, no browser downloaded.
npm_tools() {
  local into
  into=$cache/npm-$(basename "$1")-$(sha256sum <"$1/package-lock.json" | cut -c1-16)
  locked "$into.lock" npm_install "$1" "$into" >&2 || return 1
  echo "$into/node_modules"
}
npm_install() {
  [ -d "$2/node_modules" ] && return 0
  echo "installing $1's node packages into $2"
  rm -rf "$2.new"
  mkdir -p "$2.new"
  cp "$1/package.json" "$1/package-lock.json" "$2.new/"
  # Run inside $(...), where set -e does not hold: a failed install is
  # returned by hand, and never kept.
  (cd "$2.new" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund \
    --loglevel=error >/dev/null) || { rm -rf "$2.new"; return 1; }
  mv "$2.new" "$2"
}

locked "$EM_CACHE.lock" em_cache
locked "$CVVD_WEB_SDL2.lock" web_sdl2
# The closure compiler makes the page's js small; without it the page is
# built all the same, only larger.
if closure=$(npm_tools web/closure) && [ -x "$closure/.bin/google-closure-compiler" ]; then
  export EM_CLOSURE_COMPILER=$closure/.bin/google-closure-compiler
else
  echo "no closure compiler: the page's js is left as Emscripten writes it"
fi

# The page's tests compare it with where the Linux program puts the curve
# and the trace.
build "$preset" --target cvvd_expected_points >/dev/null
cmake --preset web -DCVVD_WEB_POINTS="$PWD/build/$preset/tests/cvvd_expected_points" >/dev/null
cmake --build --preset web -j "$jobs"

# The page's tests in node: puppeteer-core for Firefox, axe-core.
CVVD_NODE_MODULES=$(npm_tools tests/web) || exit 1
export CVVD_NODE_MODULES
if [ "${1:-}" = lighthouse ]; then
  lighthouse=$(npm_tools bench/lighthouse) || exit 1
  exec "$(cvvd_python "build/$preset")" bench/lighthouse.py "$lighthouse" build/web/zip
fi
ctest --preset web
version_fields
echo "web page build/web/cvvd-web.zip and build/web/cvvd-$cvvd_version.html: checked"
