#!/usr/bin/env bash
# dev.sh arm64: the program for 64-bit Arm Linux (Raspberry Pi OS, Arm
# laptops), cross-built against Debian's arm64 libraries (multiarch, beside
# this machine's own) and run here under qemu-user: its headless tests, and
# its window on Xvfb in the real-window tests (ctest -L arm64), its picture
# compared with where this machine's own build puts the curve and the trace.
# The arm64 and armhf packages are dev.sh package's.
source "$(dirname "$0")/lib.sh"

# dpkg takes arm64's packages only once it knows the architecture.
if ! dpkg --print-foreign-architectures | grep -qxF arm64; then
  echo "adding arm64 to dpkg's architectures"
  as_root dpkg --add-architecture arm64
fi
bash scripts/deps.sh build unit window arm64
echo "== the arm64 build, under qemu-user"
build "$preset" --target cvvd_expected_points >/dev/null
cmake --preset linux-arm64 -DCVVD_HOST_POINTS="$PWD/build/$preset/tests/cvvd_expected_points" \
  >/dev/null
cmake --workflow --preset linux-arm64
ctest --test-dir build/linux-arm64 -L arm64 --output-on-failure
