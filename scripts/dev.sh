#!/usr/bin/env bash
# Installs what is missing, builds, and then runs the program (run), every
# test in the normal and the sanitizer build (test) or the benchmarks (bench).
#   bash scripts/dev.sh run | test | bench
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-run}
case "$what" in run | test | bench) ;; *)
  echo "usage: bash scripts/dev.sh run|test|bench" >&2
  exit 2
  ;;
esac

# Debian/Ubuntu packages the build, the tests and the benchmarks use.
packages=(g++ cmake ninja-build pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool python3 python3-xlib python3-pil)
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

# CI builds with warnings as errors. The tests run twice: in the normal build,
# then in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
preset=release
[ -n "${CI:-}" ] && preset=ci
[ "$what" = bench ] && preset=bench
presets=("$preset")
[ "$what" = test ] && presets+=(asan)

jobs=$(nproc 2>/dev/null || echo 2)
for p in "${presets[@]}"; do
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
done

case "$what" in
  run) exec "build/$preset/cvvd" ;;
  test) for p in "${presets[@]}"; do
    echo "== tests: $p build"
    ctest --preset "$p" -j "$jobs"
  done ;;
  bench) exec bash bench/run.sh "build/$preset" ;;
esac
