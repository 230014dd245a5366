#!/usr/bin/env bash
# dev.sh package: the Debian package, made and checked as a packager and a
# user would: its files with the field's validators, cmake --install with
# DESTDIR and another prefix, and the program started from the unpacked
# package's menu entry under Xvfb. It is made and checked twice: the other
# way round first (with a maintainer, homepage, bug tracker and screenshot
# given where the builder gave no homepage, with none where they did), then
# as the builder configured it, which is the package left in build/package.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build window package
echo "== the Debian package"

# What the package names, as the builder gave it to the package build: kept
# aside while the other way is configured there, so that a check cut short
# leaves them to the next.
cached() {
  cache_value build/package "$1"
}
saved=build/package-builders.txt
builders=()
if [ -f "$saved" ]; then
  mapfile -t builders <"$saved"
else
  for name in CVVD_MAINTAINER CVVD_HOMEPAGE CVVD_BUGS_URL CVVD_SCREENSHOT_URL; do
    builders+=("-D$name=$(cached "$name")")
  done
  mkdir -p build
  printf '%s\n' "${builders[@]}" >"$saved"
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# check_package FOLDER EXPECTED_MAINTAINER [-DNAME=VALUE...]: configures the
# package build with those values (and the environment as it is), makes the
# package into FOLDER and checks it; EXPECTED_MAINTAINER empty when it comes
# from the builder's environment.
check_package() {
  local out=$1 maintainer=$2 deb
  shift 2
  cmake --preset package "$@" >/dev/null
  cmake --build --preset package -j "$jobs"
  rm -f "$out"/cvvd_*.deb
  (cd build/package && cpack -G DEB -B "$out" >/dev/null)
  deb=$(ls "$out"/cvvd_*.deb)
  desktop-file-validate data/org.cvvd.Cvvd.desktop
  appstreamcli validate --no-net build/package/data/org.cvvd.Cvvd.metainfo.xml
  mandoc -T lint -W warning build/package/data/cvvd.6
  lintian --fail-on error,warning --info "$deb" 2>&1 |
    { grep -v "running with root privileges" || true; }
  rm -rf "$root/unpacked"
  dpkg -x "$deb" "$root/unpacked"
  dpkg-deb -e "$deb" "$root/unpacked/DEBIAN"
  CVVD_EXPECT_MAINTAINER=$maintainer CVVD_EXPECT_HOMEPAGE=$(cached CVVD_HOMEPAGE) \
    CVVD_EXPECT_BUGS_URL=$(cached CVVD_BUGS_URL) \
    CVVD_EXPECT_SCREENSHOT_URL=$(cached CVVD_SCREENSHOT_URL) \
    "$(cvvd_python build/package)" tests/program/installed_test.py "$root/unpacked" -v
  echo "package $deb: checked"
}

# The other way round. What it gives is in the .invalid domain, which no one
# can have (RFC 2606).
if [ "${builders[1]}" = -DCVVD_HOMEPAGE= ]; then
  echo "-- with a maintainer, homepage, bug tracker and screenshot given"
  DEBFULLNAME="Package Check" DEBEMAIL=check@cvvd.invalid NAME='' EMAIL='' \
    check_package "$PWD/build/package/other" "Package Check <check@cvvd.invalid>" \
    -DCVVD_MAINTAINER= -DCVVD_HOMEPAGE=https://cvvd.invalid/ \
    -DCVVD_BUGS_URL=https://cvvd.invalid/issues \
    -DCVVD_SCREENSHOT_URL=https://cvvd.invalid/screenshot.png
else
  echo "-- with no maintainer, homepage, bug tracker or screenshot given"
  DEBFULLNAME='' DEBEMAIL='' NAME='' EMAIL='' check_package "$PWD/build/package/other" \
    "No maintainer given <nobody@no-maintainer.invalid>" \
    -DCVVD_MAINTAINER= -DCVVD_HOMEPAGE= -DCVVD_BUGS_URL= -DCVVD_SCREENSHOT_URL=
fi

echo "-- as the builder configured it"
check_package "$PWD/build/package" "${builders[0]#-DCVVD_MAINTAINER=}" "${builders[@]}"
rm "$saved"
# cmake --install honours DESTDIR and the prefix it is given.
DESTDIR="$root/stage" cmake --install build/package --prefix /opt/cvvd >/dev/null
for f in bin/cvvd share/applications/org.cvvd.Cvvd.desktop \
  share/metainfo/org.cvvd.Cvvd.metainfo.xml share/icons/hicolor/16x16/apps/org.cvvd.Cvvd.png \
  share/icons/hicolor/256x256/apps/org.cvvd.Cvvd.png share/man/man6/cvvd.6.gz \
  "$(cache_value build/package CMAKE_INSTALL_LIBDIR)/cvvd/cvvd-vulkan-stand-in.so"; do
  [ -e "$root/stage/opt/cvvd/$f" ] || { echo "cmake --install left out $f" >&2; exit 1; }
done
