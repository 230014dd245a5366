# shellcheck shell=bash
# The helpers dev.sh's scripts share; sourced, it leaves the shell in the
# project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Everything here installs what it needs from Debian's packages; elsewhere
# the program is built with CMake alone.
if ! command -v dpkg >/dev/null || ! command -v apt-get >/dev/null; then
  echo "dev.sh needs Debian's dpkg and apt-get, which this system lacks; build with CMake instead:" \
    "cmake --preset release && cmake --build --preset release (README, docs/building.md)" >&2
  exit 2
fi

jobs=$(nproc 2>/dev/null || echo 2)
# What a workflow preset builds and tests takes its parallelism from these.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
# CI builds with warnings as errors.
preset=release
[ -n "${CI:-}" ] && preset=ci
# This machine's own architecture: another one's packages may be there too.
arch=$(dpkg --print-architecture)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/cvvd
# What is built from one commit is the same to the byte: file times in the
# packages and zips are the commit's (in the source release, VERSION's).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && { epoch=$(git log -1 --format=%ct 2>/dev/null) ||
  epoch=$(sed -n 's/^time=//p' VERSION 2>/dev/null) && [ -n "$epoch" ]; }; then
  export SOURCE_DATE_EPOCH=$epoch
fi

# version_fields: sets cvvd_version (this commit's release or snapshot
# version, cmake/Version.cmake), cvvd_release (ON or OFF), cvvd_commit and
# cvvd_commit_time. Needs cmake.
version_fields() {
  local fields
  fields=$(cmake -P cmake/Version.cmake)
  cvvd_version=$(sed -n 's/^VERSION=//p' <<<"$fields")
  cvvd_release=$(sed -n 's/^RELEASE=//p' <<<"$fields")
  cvvd_commit=$(sed -n 's/^COMMIT=//p' <<<"$fields")
  cvvd_commit_time=$(sed -n 's/^COMMIT_TIME=//p' <<<"$fields")
}

# as_root COMMAND...: runs it as root, through sudo unless we are root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# timed NAME COMMAND...: runs COMMAND, then says how long NAME took.
timed() {
  local began=$SECONDS
  "${@:2}"
  echo "-- $1: $((SECONDS - began)) s"
}

# build PRESET [ARG...]: configures the preset quietly and builds it.
build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs" "${@:2}"
}

# cache_value BUILD NAME: what the build in folder BUILD was configured with
# for NAME; nothing when it has no such build.
cache_value() {
  [ -f "$1/CMakeCache.txt" ] && sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
  return 0
}

# cvvd_python BUILD: the Python 3 that the build in folder BUILD runs its tests with.
cvvd_python() {
  cache_value "$1" CVVD_PYTHON
}

# sdl2_version: the version of Debian's SDL2 installed for this architecture.
sdl2_version() {
  dpkg-query -W -f='${Version}' "libsdl2-dev:$arch"
}

# locked FILE COMMAND [ARG...]: runs COMMAND holding the lock on FILE, so that
# two builds filling the same cache at once take turns. COMMAND's own
# children (a server it leaves running) do not hold it.
locked() {
  local file=$1
  shift
  mkdir -p "$(dirname "$file")"
  (
    exec 9>"$file"
    flock -n 9 || { echo "waiting for $file: another build is filling it"; flock 9; }
    "$@" 9>&-
  )
}

# replace DEST NEW: puts the folder NEW where DEST is; the DEST it replaces
# goes only then.
replace() {
  rm -rf "$1.old"
  if [ -e "$1" ]; then mv "$1" "$1.old"; fi
  mkdir -p "$(dirname "$1")"
  mv "$2" "$1"
  rm -rf "$1.old"
}

# install_built DEST CONFIGURE...: configures with CONFIGURE (a cmake command
# line with its -S) in a build folder beside DEST, builds, and installs into
# DEST: staged aside and put in place whole, so a build that fails leaves
# what was there.
install_built() {
  local dest=$1 work=$1.work
  shift
  rm -rf "$work"
  "$@" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dest" >/dev/null
  cmake --build "$work/build" -j "$jobs" >/dev/null
  DESTDIR=$work/stage cmake --install "$work/build" >/dev/null
  replace "$dest" "$work/stage$dest"
  rm -rf "$work"
}

# sdl2_source VERSION INTO: SDL2's source of that version, with Debian's
# patches, unpacked anew into the folder INTO. What Debian serves for it (the
# .dsc and its tarballs) is kept in the cache and fetched only when missing.
sdl2_source() {
  local files=$cache/sdl2-source-$1
  locked "$files.lock" sdl2_fetch "$1" "$files"
  rm -rf "$2"
  dpkg-source -x --no-check --no-copy "$files/libsdl2_${1#*:}.dsc" "$2" >/dev/null
}

# sdl2_complete DSC: true when DSC and every file it lists are there, whole.
sdl2_complete() {
  [ -f "$1" ] && (cd "$(dirname "$1")" &&
    sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\)$/\1  \2/p' \
      "$(basename "$1")" | sha256sum --status -c 2>/dev/null)
}

# sdl2_fetch VERSION FOLDER: the source package into FOLDER, unless it is
# there already. It comes through a private apt state whose sources are this
# machine's own, as deb-src; the machine's own apt state is left alone.
sdl2_fetch() {
  local version=$1 into=$2 apt=$2/apt f
  sdl2_complete "$into/libsdl2_${version#*:}.dsc" && return 0
  echo "fetching SDL2 $version's source into $into"
  rm -rf "$apt"
  mkdir -p "$apt/sources.list.d" "$apt/state/lists/partial" "$apt/cache/archives/partial" "$into"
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
  (cd "$into" && apt-get "${opts[@]}" source --download-only -qq "libsdl2=$version" 2>/dev/null)
  rm -rf "$apt"
  sdl2_complete "$into/libsdl2_${version#*:}.dsc"
}
