#!/usr/bin/env bash
# dev.sh web: the program built as a web page with Emscripten, zipped as
# cvvd-web.zip, and the page tested from the zip, served on 127.0.0.1, in
# Chromium, Firefox and WebKit; with it the counting build, for the pace,
# and the floor build that the measuring script compares with.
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

build web
out=build/web
rm -rf "$out/zip" "$out/counting" "$out/measure" "$out/cvvd-web.zip"
mkdir -p "$out/zip" "$out/counting" "$out/measure"
# The page, its worker (named for this build's files, so a new build's
# worker takes the new ones), its manifest and icons, and gzip copies of the
# program for servers that serve those.
cp web/index.html web/page.css web/page.js web/manifest.webmanifest "$out/cvvd.js" \
  "$out/cvvd.wasm" "$out/zip/"
cp data/cvvd.svg "$out/zip/icon.svg"
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" data/cvvd.svg -o "$out/zip/icon-$size.png"
done
# Globs in C's order, so the same files give the same name and zip anywhere.
files=$(cd "$out/zip" && export LC_ALL=C && cat ./* | sha256sum | cut -c1-16)
sed "s/@VERSION@/$files/" web/sw.js >"$out/zip/sw.js"
gzip -9 -n -k "$out/zip/cvvd.js" "$out/zip/cvvd.wasm"
# The same bytes from the same commit: the files' modes fixed, their times
# the commit's (lib.sh), kept in the zip as UTC.
chmod 644 "$out"/zip/*
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then touch -d "@$SOURCE_DATE_EPOCH" "$out"/zip/*; fi
(cd "$out/zip" && export LC_ALL=C TZ=UTC && zip -q -X ../cvvd-web.zip ./*)
cp tests/web/counting.html "$out"/bench/cvvd_counting.* "$out/counting/"
# What the measuring script compares: the page, the floor build's page (and
# the least drawing's, on it) and the plain floor page.
cp "$out"/zip/* bench/floor.html bench/raf_floor.html "$out"/bench/cvvd_floor.* \
  "$out"/bench/cvvd_least.* "$out/measure/"
# Where the Linux program puts the curve and the trace, to compare with.
build "$preset" --target cvvd_expected_points >/dev/null
# The page's tests in node: puppeteer-core for Firefox, axe-core.
CVVD_NODE_MODULES=$(npm_tools tests/web) || exit 1
export CVVD_NODE_MODULES
python=$(cvvd_python "build/$preset")
# suite NAME ENGINE [CASE...]: the page's tests in that engine (those cases
# alone, if named), to the log NAME.
suite() {
  local name=$1 engine=$2
  shift 2
  CVVD_POINTS=build/$preset/tests/cvvd_expected_points "$python" tests/web/web_test.py \
    --engine="$engine" "$out/cvvd-web.zip" "$out/counting" -v "$@" >"$out/test-$name.log" 2>&1
}
# The engines' suites at once, each to its own log, shown when all are done;
# Chromium's own cases (other ratios, a phone, offline) beside its share of
# the common ones. The pace is read after them, on a machine left quiet.
rm -f "$out"/test-*.log
pids=()
suite chromium chromium AtRatio1 AtRatio2 Keyboard TheZip &
pids+=($!)
suite chromium-only chromium Phone OtherRatios Offline &
pids+=($!)
for engine in firefox webkit; do
  suite "$engine" "$engine" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
suite pace chromium PaceTest || failed=1
cat "$out"/test-*.log
((failed == 0)) || { echo "web page: a suite failed" >&2; exit 1; }
echo "web page $out/cvvd-web.zip: checked"
