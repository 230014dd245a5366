#!/usr/bin/env bash
# usage: bash scripts/source.sh OUT
# The source release and the Debian source tree, from the commit alone (what
# is not committed is not in them): OUT/cvvd-VERSION.tar.gz, the commit's
# files with VERSION beside them (what cmake/Version.cmake read from the
# history, which the tarball has not); and OUT/cvvd-VERSION/, that tarball
# unpacked with its debian/changelog written from CHANGELOG.md and the
# maintainer and links the builder gave (as the package build takes them:
# DEBFULLNAME and DEBEMAIL, CVVD_MAINTAINER, CVVD_HOMEPAGE, CVVD_BUGS_URL,
# CVVD_SCREENSHOT_URL), ready for dpkg-buildpackage beside
# OUT/cvvd_VERSION.orig.tar.gz, the same tarball.
source "$(dirname "$0")/lib.sh"

out=${1:?usage: bash scripts/source.sh OUT}
version_fields
v=$cvvd_version
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The same bytes from the same commit: git's tar names every file with the
# commit's time, owner root and the modes given here, whatever this
# checkout's settings; gzip keeps no name or time.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
printf 'version=%s\ncommit=%s\ntime=%s\n' "$v" "$cvvd_commit" "$cvvd_commit_time" >"$stage/VERSION"
git -c tar.umask=022 -c core.autocrlf=false archive --format=tar --prefix="cvvd-$v/" \
  --add-file="$stage/VERSION" "$cvvd_commit" | gzip -9n >"$out/cvvd-$v.tar.gz"
ln "$out/cvvd-$v.tar.gz" "$out/cvvd_$v.orig.tar.gz"

tar -xzf "$out/cvvd-$v.tar.gz" -C "$out"
tree=$out/cvvd-$v
cmake -DTREE="$tree" -DVERSION="$v" -DTIME="$cvvd_commit_time" -P cmake/DebianSource.cmake
echo "source release $out/cvvd-$v.tar.gz ($(stat -c %s "$out/cvvd-$v.tar.gz") bytes)"
