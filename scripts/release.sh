#!/usr/bin/env bash
# dev.sh release: every file a user takes away, each built and tested from
# itself as package, windows, web and arm64 do, gathered into dist/ with the
# version in its name, and SHA256SUMS beside them: the source release, the
# Debian source package and the packages for amd64, arm64 and armhf, the
# Windows zip and installer, and the page. Built from one commit (its time
# is SOURCE_DATE_EPOCH, lib.sh), they are the same to the byte wherever and
# whenever they are built: `dev.sh reproduce` builds the commit again in a
# folder of its own and compares. The version is the release's at the
# commit that makes CHANGELOG.md's newest section, a snapshot's at any
# other (cmake/Version.cmake); this says which. Where the builder has keys
# (scripts/sign.sh), SHA256SUMS.asc and the Windows files are signed.
source "$(dirname "$0")/lib.sh"

for part in package windows web arm64; do
  timed "$part" bash "scripts/$part.sh"
done

echo "== the release, into dist/"
version_fields
v=$cvvd_version
rm -rf dist.new
mkdir dist.new
debian=build/debian
cp "$debian/cvvd-$v.tar.gz" "$debian/cvvd_$v.orig.tar.gz" "$debian/cvvd_$v-1.dsc" \
  "$debian/cvvd_$v-1.debian.tar.xz" dist.new/
for a in amd64 arm64 armhf; do
  cp "$debian/cvvd_$v-1_$a.deb" dist.new/
done
cp build/windows/cvvd-windows-x86_64.zip "dist.new/cvvd-$v-windows-x86_64.zip"
cp "build/windows/cvvd-$v-x64.msi" dist.new/
cp build/web/cvvd-web.zip "dist.new/cvvd-$v-web.zip"
cp "build/web/cvvd-$v.html" dist.new/
(cd dist.new && sha256sum -- * >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
bash scripts/sign.sh sums dist.new/SHA256SUMS
replace dist dist.new
cat dist/SHA256SUMS
ls -l dist
if [ "$cvvd_release" = ON ]; then
  echo "release $v: the commit that makes CHANGELOG.md's $v section"
else
  echo "snapshot $v: not a release (commit $cvvd_commit; CHANGELOG.md's newest release is" \
    "${v%%+*}, made by an earlier commit, or Unreleased lists changes)"
fi
