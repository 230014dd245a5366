#!/usr/bin/env bash
# dev.sh package: the source release and the Debian packages as a
# distribution builds them: the source package (scripts/source.sh), built by
# debhelper in a clean Debian 12 chroot (scripts/chroot.sh, cached) with its
# headless tests for amd64, and cross-built there for arm64 and armhf; then
# the installed tests (ctest -L installed): lintian on the source and
# binary packages, the field's validators on the package's files, the
# unpacked package's program under Xvfb and weston, the package installed
# with apt and run in clean Debian 12 and 13 chroots, and the arm64 and
# armhf packages' programs under qemu-user. Everything lands in
# build/debian.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build unit window package
echo "== the source release and the Debian packages"
version_fields
v=$cvvd_version
out=$PWD/build/debian
timed "the source release" bash scripts/source.sh "$out"

# The chroots: one to build in, with what debian/control asks for each
# architecture, and one of each release the package is installed on.
timed "the build chroot" bash scripts/chroot.sh make bookworm-build bookworm amd64,arm64,armhf \
  --build-deps "$out/cvvd-$v/debian/control" crossbuild-essential-arm64 crossbuild-essential-armhf
for suite in bookworm trixie; do
  timed "the $suite chroot" bash scripts/chroot.sh make "$suite" "$suite" amd64
done

# In one clean copy of the build chroot, at a path that does not depend on
# this checkout's, with no network (the source release builds from itself
# and the system's packages): the source package and amd64's, then the
# other two.
changes=$(mktemp -d)
trap 'rm -rf "$changes"' EXIT
build_all() {
  bash scripts/chroot.sh run bookworm-build "$changes" --bind "$out" -- \
    unshare --net env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS="parallel=$jobs" \
    sh -ec "
      mkdir /build
      cp -a '$out/cvvd-$v' '$out/cvvd_$v.orig.tar.gz' /build/
      cd '/build/cvvd-$v'
      dpkg-buildpackage -us -uc
      for arch in arm64 armhf; do
        dpkg-buildpackage -us -uc -B -a \$arch -Pcross,nocheck
      done
      cp /build/*.deb /build/*.changes /build/*.buildinfo /build/*.dsc /build/*.debian.tar.* '$out/'
    "
}
began=$SECONDS
build_all >"$out/build.log" 2>&1 || {
  tail -60 "$out/build.log"
  exit 1
}
echo "-- the packages, built in the chroot: $((SECONDS - began)) s"
grep -E "^[0-9]+% tests passed" "$out/build.log" || true
# The packages under names the tests know.
for arch in amd64 arm64 armhf; do
  ln -sfn "cvvd_$v-1_$arch.deb" "$out/cvvd_$arch.deb"
done

# The installed tests, in the normal build: it knows where the packages and
# the chroots are.
cmake --preset "$preset" -DCVVD_PACKAGE_TESTS=ON >/dev/null
cmake --build --preset "$preset" -j "$jobs" --target cvvd_expected_points >/dev/null
timed "the installed tests" ctest --test-dir "build/$preset" -L installed --output-on-failure
ls -l "$out"/*.deb "$out"/*.dsc
