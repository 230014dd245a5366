#!/usr/bin/env bash
# usage: check_package.sh lintian FOLDER       lintian, pedantic, on every .changes in FOLDER
#        check_package.sh validate DEB         the field's validators on the package's files
#        check_package.sh unpacked DEB TEST... [CHROOT]
#                                              TEST (a command) given the package unpacked;
#                                              with CHROOT, its program under qemu-user with
#                                              that chroot's libraries
# What the installed tests (cmake/PackageTests.cmake) run. The builder's
# maintainer and links, which the package must name and nothing else, are
# read from the source tree beside the packages.
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unpack() {
  dpkg-deb -x "$1" "$work/root"
  dpkg-deb -e "$1" "$work/root/DEBIAN"
}

case $1 in
  lintian)
    shopt -s nullglob
    changes=("$2"/*.changes)
    ((${#changes[@]})) || { echo "no .changes in $2" >&2; exit 1; }
    # An error or a warning fails; what --pedantic adds is shown.
    lintian --pedantic --info --fail-on error,warning "${changes[@]}" 2>&1 |
      { grep -v "running with root privileges" || true; }
    echo "lintian: ${changes[*]##*/}"
    ;;
  validate)
    unpack "$2"
    share=$work/root/usr/share
    desktop-file-validate "$share/applications/org.cvvd.Cvvd.desktop"
    appstreamcli validate --no-net --pedantic --explain "$share/metainfo/org.cvvd.Cvvd.metainfo.xml"
    zcat "$share/man/man6/cvvd.6.gz" >"$work/cvvd.6"
    mandoc -T lint -W warning "$work/cvvd.6"
    echo "validated: the desktop entry, the AppStream metadata, the manual page"
    ;;
  unpacked)
    deb=$(readlink -f "$2")
    shift 2
    unpack "$deb"
    if [ -d "${*: -1}" ]; then
      arch=$(dpkg-deb -f "$deb" Architecture)
      qemu=$(case $arch in arm64) echo aarch64 ;; armhf) echo arm ;; *) echo "$arch" ;; esac)
      export CVVD_EMULATOR="qemu-$qemu-static -L $(readlink -f "${*: -1}")"
      set -- "${@:1:$#-1}"
    fi
    # What the source package was made with (cmake/DebianSource.cmake).
    tree=$(ls -d "$(dirname "$deb")"/cvvd-*/ | head -1)
    links=$tree/debian/links.cmake
    link() { [ -f "$links" ] && sed -n "s/^set($1 \"\(.*\)\" CACHE.*/\1/p" "$links"; return 0; }
    CVVD_EXPECT_HOMEPAGE=$(link CVVD_HOMEPAGE) CVVD_EXPECT_BUGS_URL=$(link CVVD_BUGS_URL) \
      CVVD_EXPECT_SCREENSHOT_URL=$(link CVVD_SCREENSHOT_URL) \
      CVVD_EXPECT_MAINTAINER=$(sed -n 's/^Maintainer: //p' "$tree/debian/control") \
      "$@" "$work/root" -v
    ;;
  *) sed -n '2,9s/^# //p' "$0" >&2; exit 2 ;;
esac
