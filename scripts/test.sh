#!/usr/bin/env bash
# dev.sh test: every test in the normal build, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the headless tests under
# valgrind (ctest -L memcheck), then the release (dev.sh release): the
# source release, the Debian packages for amd64, arm64 and armhf, the
# Windows zip and installer and the web page, each tested from what a user
# takes away. Each stage installs what it needs as it begins.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build unit window valgrind
for p in "$preset" asan; do
  echo "== tests: $p build"
  timed "the $p build and its tests" cmake --workflow --preset "$p"
done

# The headless tests under valgrind: the normal build's, labelled memcheck
# (tests/CMakeLists.txt), which the runs above leave out.
echo "== headless tests under valgrind"
timed "the headless tests under valgrind" ctest --test-dir "build/$preset" -L memcheck \
  --output-on-failure

# Every artifact of the release, each tested from itself, gathered into
# dist/ with their sums.
bash scripts/release.sh
