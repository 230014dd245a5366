#!/usr/bin/env bash
# Installs what is missing, builds, and then runs the program (run), every
# test (test) or the benchmarks (bench).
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

# CI builds with warnings as errors.
preset=release
[ -n "${CI:-}" ] && preset=ci
[ "$what" = bench ] && preset=bench

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"

case "$what" in
  run) exec "build/$preset/cvvd" ;;
  test) ctest --preset "$preset" -j "$jobs" ;;
  bench) exec bash bench/run.sh "build/$preset" ;;
esac
