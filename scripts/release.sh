#!/usr/bin/env bash
# dev.sh release: every file a user takes away, each built and tested from
# itself as package, windows, web and arm64 do, gathered into dist/ with the
# version in its name, and SHA256SUMS beside them. Built from one commit
# (its time is SOURCE_DATE_EPOCH, lib.sh), they are the same to the byte
# wherever and whenever they are built: `dev.sh reproduce` builds the commit
# again in a folder of its own and compares.
source "$(dirname "$0")/lib.sh"

for part in package windows web arm64; do
  timed "$part" bash "scripts/$part.sh"
done

echo "== the release, into dist/"
v=$release_version
rm -rf dist.new
mkdir dist.new
cp "build/package/cvvd_${v}_${arch}.deb" "build/linux-arm64-package/cvvd_${v}_arm64.deb" dist.new/
cp build/windows/cvvd-windows-x86_64.zip "dist.new/cvvd-$v-windows-x86_64.zip"
cp "build/windows/cvvd-$v-x64.msi" dist.new/
cp build/web/cvvd-web.zip "dist.new/cvvd-$v-web.zip"
cp "build/web/cvvd-$v.html" dist.new/
(cd dist.new && sha256sum -- * >SHA256SUMS && sha256sum --quiet -c SHA256SUMS)
replace dist dist.new
cat dist/SHA256SUMS
ls -l dist
