#!/usr/bin/env bash
# dev.sh package: the Debian package, made and checked as a packager and a
# user would: its files with the field's validators, cmake --install with
# DESTDIR and another prefix, and the program started from the unpacked
# package's menu entry under Xvfb.
source "$(dirname "$0")/lib.sh"

bash scripts/deps.sh build window package
echo "== the Debian package"
build package
(cd build/package && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb=$(ls build/package/cvvd_*.deb)
desktop-file-validate data/org.cvvd.Cvvd.desktop
appstreamcli validate --no-net build/package/data/org.cvvd.Cvvd.metainfo.xml
mandoc -T lint -W warning build/package/data/cvvd.6
lintian --fail-on error --info "$deb" 2>&1 | { grep -v "running with root privileges" || true; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# cmake --install honours DESTDIR and the prefix it is given.
DESTDIR="$root/stage" cmake --install build/package --prefix /opt/cvvd >/dev/null
for f in bin/cvvd share/applications/org.cvvd.Cvvd.desktop share/metainfo/org.cvvd.Cvvd.metainfo.xml \
  share/icons/hicolor/256x256/apps/org.cvvd.Cvvd.png share/man/man6/cvvd.6.gz; do
  [ -e "$root/stage/opt/cvvd/$f" ] || { echo "cmake --install left out $f" >&2; exit 1; }
done
dpkg -x "$deb" "$root/unpacked"
"$(cvvd_python build/package)" tests/app/installed_test.py "$root/unpacked" -v
echo "package $deb: checked"
