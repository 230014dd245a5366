#!/usr/bin/env bash
# dev.sh test: every test in the normal build, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, the headless tests under
# valgrind, then the release (dev.sh release): the source release, the Debian
# packages for amd64, arm64 and armhf, the Windows zip and installer and the
# web page, each tested from what a user takes away. Each stage installs
# what it needs as it begins.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build unit window
for p in "$preset" asan; do
  echo "== tests: $p build"
  timed "the $p build and its tests" cmake --workflow --preset "$p"
done

# The long comparisons of whole runs are left to the two builds above:
# under valgrind they would take many minutes.
echo "== headless tests under valgrind"
bash scripts/deps.sh valgrind
for t in cvvd_sim_tests cvvd_app_tests; do
  timed "$t under valgrind" valgrind --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite -q "build/$preset/tests/$t" --gtest_brief=1 \
    --gtest_filter=-DeferredDrawing.*:LongRun.*
done

# Every artifact of the release, each tested from itself, gathered into
# dist/ with their sums.
bash scripts/release.sh
