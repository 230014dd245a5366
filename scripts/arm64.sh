#!/usr/bin/env bash
# dev.sh arm64: the program for 64-bit Arm Linux (Raspberry Pi OS, Arm
# laptops), cross-built against Debian's arm64 libraries (multiarch, beside
# this machine's own) and run here under qemu-user: its headless tests, its
# window on Xvfb in the real-window tests, and cvvd_VERSION_arm64.deb, made,
# checked with lintian and run from its unpacked tree.
source "$(dirname "$0")/lib.sh"

# dpkg takes arm64's packages only once it knows the architecture.
if ! dpkg --print-foreign-architectures | grep -qxF arm64; then
  echo "adding arm64 to dpkg's architectures"
  as_root dpkg --add-architecture arm64
fi
bash scripts/deps.sh build unit window package arm64
echo "== the arm64 build, under qemu-user"
cmake --workflow --preset linux-arm64

# The program under qemu in the harness, its picture compared with where this
# machine's own build puts the curve and the trace.
build "$preset" --target cvvd_expected_points >/dev/null
python=$(cvvd_python build/linux-arm64)
export CVVD_EMULATOR="qemu-aarch64-static -L /"
for t in window_test animation_window_test; do
  CVVD_PROGRAM=build/linux-arm64/cvvd CVVD_POINTS=build/$preset/tests/cvvd_expected_points \
    CVVD_ICONS=build/linux-arm64/data/icons "$python" "tests/program/$t.py" -v
done

# The package; its files take the commit's time (lib.sh), so the same commit
# gives the same bytes.
out=build/linux-arm64-package
build linux-arm64-package
(cd "$out" && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$out"/cvvd_*_arm64.deb)
lintian --fail-on error,warning --info "$deb" 2>&1 | { grep -v "running with root privileges" || true; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
dpkg-deb -e "$deb" "$root/DEBIAN"
CVVD_EXPECT_HOMEPAGE=$(cache_value "$out" CVVD_HOMEPAGE) \
  CVVD_EXPECT_BUGS_URL=$(cache_value "$out" CVVD_BUGS_URL) \
  CVVD_EXPECT_SCREENSHOT_URL=$(cache_value "$out" CVVD_SCREENSHOT_URL) \
  "$python" tests/program/installed_test.py "$root" -v
echo "arm64 package $deb ($(stat -c %s "$deb") bytes): checked"
