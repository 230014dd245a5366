#!/usr/bin/env bash
# dev.sh reproduce: the release of this checkout's commit built again, from
# a clone of it in a folder of its own with caches of its own, and its
# SHA256SUMS compared with dist/'s (made first when missing). They must be
# the same: every byte of every artifact comes from the commit alone.
source "$(dirname "$0")/lib.sh"

[ -f dist/SHA256SUMS ] || bash scripts/release.sh
again=$(mktemp -d)
trap 'rm -rf "$again"' EXIT
git clone -q --no-hardlinks . "$again/cvvd"
git -C "$again/cvvd" checkout -q "$(git rev-parse HEAD)"
# Built artifacts of other platforms need not be built again: their caches
# (SDL2 for Windows and the page, Emscripten's) are made anew too.
(cd "$again/cvvd" && XDG_CACHE_HOME=$again/cache bash scripts/release.sh >"$again/log" 2>&1) || {
  tail -40 "$again/log"
  exit 1
}
if diff -u dist/SHA256SUMS "$again/cvvd/dist/SHA256SUMS"; then
  echo "the release is the same, byte for byte, built again in $again/cvvd"
else
  echo "the release differs when built again" >&2
  exit 1
fi
