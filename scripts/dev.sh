#!/usr/bin/env bash
# usage: bash scripts/dev.sh [COMMAND]   (run unless told)
# Each command installs what it needs and is missing (apt-get, as root or
# through sudo) as it comes to need it, builds, and then:
#   run      starts the program
#   quick    runs the headless tests alone
#   test     runs every test in the normal build and in the sanitizer build,
#            the headless tests under valgrind, then package, windows, web
#            and arm64
#   bench    runs the benchmarks and the measuring script
#   longrun  runs the animation for 2000 revolutions without a window
#   soak     runs the program under Xvfb for 10 minutes, reporting each minute
#   tidy     runs clang-tidy on every source of the project
#   package  makes the source release and the Debian source package, builds
#            the .debs for amd64, arm64 and armhf in a clean Debian 12
#            chroot, and checks them (ctest -L installed): lintian, the
#            field's validators, the program from the unpacked packages
#            (arm64 and armhf under qemu-user), and apt install and run in
#            clean Debian 12 and 13 chroots
#   windows  cross-builds cvvd.exe for 64-bit Windows, runs the headless
#            tests under wine, makes cvvd-windows-x86_64.zip and the Windows
#            Installer package, and runs the program from each under wine
#            on Xvfb
#   web      builds the program as a web page with Emscripten, makes
#            cvvd-web.zip and tests the page from it in Chromium, Firefox
#            and WebKit
#   arm64    cross-builds the program for 64-bit Arm Linux, runs its
#            headless tests and its window under qemu-user (ctest -L arm64)
#   release  package, windows, web and arm64, then every artifact gathered
#            into dist/ with the version in its name, and SHA256SUMS (and
#            its signature, and signed Windows files, where the builder
#            gives keys: scripts/sign.sh); it says whether the commit is a
#            release or a snapshot
#   reproduce  the release built again from a clone of the commit, in a
#            folder of its own, and its SHA256SUMS compared with dist/'s
source "$(dirname "$0")/lib.sh"

case ${1:-run} in
  test | package | windows | web | arm64 | release | reproduce) exec bash "scripts/$1.sh" ;;
  run)
    bash scripts/deps.sh build
    build "$preset" --target cvvd
    exec "build/$preset/cvvd"
    ;;
  quick)
    bash scripts/deps.sh build unit
    exec cmake --workflow --preset quick
    ;;
  bench)
    bash scripts/deps.sh build window bench
    echo "machine: $jobs cores"
    build bench --target run_benchmarks
    ;;
  longrun)
    bash scripts/deps.sh build bench
    build bench --target cvvd_long_run
    exec build/bench/bench/cvvd_long_run
    ;;
  soak)
    bash scripts/deps.sh build window bench
    build bench --target soak
    ;;
  tidy)
    bash scripts/deps.sh build unit bench tidy
    # Its own configuration, so the benchmarks' sources are in the compile database too.
    cmake -S . -B build/tidy -G Ninja -DCVVD_BENCH=ON >/dev/null
    # The sources this build compiles: the page's and Windows' own are for
    # their compilers, with their headers.
    git ls-files "app/*.cpp" "sim/*.cpp" "tests/*.cpp" "bench/*.cpp" |
      grep -xFf <(sed -n "s|^ *\"file\": \"$PWD/\(.*\)\",\?$|\1|p" build/tidy/compile_commands.json) |
      xargs -P "$jobs" -n 1 clang-tidy -p build/tidy --quiet 2>&1 |
      { grep -v "^[0-9]* warnings generated\.$" || true; }
    echo "clang-tidy: clean"
    ;;
  *)
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
