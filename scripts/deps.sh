#!/usr/bin/env bash
# usage: bash scripts/deps.sh LIST...
# Installs with apt-get (as root, or through sudo) the Debian packages that
# the lists scripts/packages/LIST.txt name and this machine lacks; it asks
# the network nothing when all are there.
source "$(dirname "$0")/lib.sh"

(($#)) || { echo "usage: bash scripts/deps.sh LIST..." >&2; exit 2; }
lists=()
for list in "$@"; do
  lists+=("scripts/packages/$list.txt")
  [ -f "${lists[-1]}" ] || { echo "deps.sh: no package list ${lists[-1]}" >&2; exit 2; }
done
mapfile -t wanted < <(sed 's/#.*//; s/[[:space:]]//g; /^$/d' "${lists[@]}" | sort -u)
# A package counts when it is there for this architecture, or for all of
# them: one of another architecture's does not build for this one. A list
# names another architecture's package as NAME:ARCH.
asked=()
for p in "${wanted[@]}"; do
  case $p in
    *:*) asked+=("$p") ;;
    *) asked+=("$p:$arch" "$p:all") ;;
  esac
done
installed=$(dpkg-query -W -f='${Status} ${Package}:${Architecture}\n' "${asked[@]}" \
  2>/dev/null | sed -n 's/^install ok installed //p' || true)
missing=()
for p in "${wanted[@]}"; do
  case $p in
    *:*) grep -qxF "$p" <<<"$installed" || missing+=("$p") ;;
    *) grep -qxF -e "$p:$arch" -e "$p:all" <<<"$installed" || missing+=("$p") ;;
  esac
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  # Another build installing at the same moment holds dpkg's lock: this one waits its turn.
  wait_lock=(-o DPkg::Lock::Timeout=900)
  as_root apt-get "${wait_lock[@]}" update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
