#!/usr/bin/env bash
# usage: bash scripts/chroot.sh make NAME SUITE ARCHS [--build-deps CONTROL] [PACKAGE...]
#        bash scripts/chroot.sh run NAME CHANGES [--display] [--bind FOLDER] -- COMMAND...
# Clean Debian chroots, made by mmdebstrap (minbase, and for builds
# build-essential) from this machine's own package sources with SUITE in
# place of this machine's release, for the architectures ARCHS
# (comma-separated, this machine's first) with PACKAGEs installed. Each is
# kept in ~/.cache/cvvd/chroots under a name that says what went into it,
# made once, locked while it is made, and NAME points at it.
#
# run: COMMAND, as root, in NAME as it was made, its changes going to the
# folder CHANGES (kept for the next run, or made empty where it is new):
# the chroot itself never changes. /proc, /dev and the name server are the
# machine's; with --display, the X server's sockets too, so that a window
# opened inside shows on this machine's X server; --bind FOLDER puts a
# folder of the machine at the same place inside. The mounts are the
# command's own and end with it. COMMAND replaces this script's process, so
# its id is the command's.
source "$(dirname "$0")/lib.sh"

chroots=$cache/chroots

# sources SUITE FOLDER: this machine's apt sources with SUITE for its own
# release, as FOLDER/own.sources and FOLDER/own.list.
sources() {
  local own f
  own=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mkdir -p "$2"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed -e "/^Suites:/s/\b$own\b/$1/g" "$f" && echo
  done >"$2/own.sources"
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    sed -n "s/\b$own\b/$1/g; /^deb /p" >"$2/own.list"
}

make_chroot() {
  local name=$1 suite=$2 archs=$3 key dir control=/dev/null hooks=() a
  shift 3
  if [ "${1:-}" = --build-deps ]; then
    control=$2
    shift 2
    hooks=(--customize-hook="mkdir -p \"\$1/tmp/deps/debian\"; cp $control \"\$1/tmp/deps/debian/control\"")
    for a in ${archs//,/ }; do
      # The first architecture is the machine's own; the others are cross-built.
      if [ "$a" = "${archs%%,*}" ]; then
        hooks+=(--chrooted-customize-hook="apt-get build-dep -y -qq /tmp/deps")
      else
        hooks+=(--chrooted-customize-hook="apt-get build-dep -y -qq -a $a -P cross,nocheck /tmp/deps")
      fi
    done
    hooks+=(--customize-hook="rm -rf \"\$1/tmp/deps\"")
  fi
  local list variant=minbase mirrors=()
  list=$(mktemp -d)
  sources "$suite" "$list"
  key=$(cat <(echo "$suite $archs $*") "$control" "$list"/* <(mmdebstrap --version) |
    sha256sum | cut -c1-16)
  dir=$chroots/$name-$key
  if [ ! -f "$dir/.made" ]; then
    echo "making the $suite chroot $dir ($archs: $*)"
    rm -rf "$dir"
    [ "$name" = "${name%-build}" ] || variant=buildd
    for f in "$list"/*; do
      [ -s "$f" ] && mirrors+=("$f")
    done
    mmdebstrap --quiet --mode=root --variant="$variant" --architectures="$archs" \
      ${*:+--include="$(IFS=,; echo "$*")"} "${hooks[@]}" "$suite" "$dir" "${mirrors[@]}"
    touch "$dir/.made"
  fi
  rm -rf "$list"
  ln -sfn "$(basename "$dir")" "$chroots/$name"
}

run() {
  local name=$1 changes=$2 display=0 binds=()
  shift 2
  while [ "$1" != -- ]; do
    case $1 in
      --display) display=1 ;;
      --bind) binds+=("$2"); shift ;;
      *) echo "chroot.sh run: what is $1?" >&2; exit 2 ;;
    esac
    shift
  done
  shift
  local lower
  lower=$(readlink -f "$chroots/$name")
  [ -f "$lower/.made" ] || { echo "chroot.sh: no chroot $name (chroot.sh make)" >&2; exit 1; }
  mkdir -p "$changes/upper" "$changes/work" "$changes/root"
  local mounts="mount -t overlay overlay -o lowerdir=$lower,upperdir=$changes/upper,workdir=$changes/work $changes/root"
  mounts+=" && mount -t proc proc $changes/root/proc && mount --rbind /dev $changes/root/dev"
  mounts+=" && mount --bind /etc/resolv.conf $changes/root/etc/resolv.conf"
  if ((display)); then
    mounts+=" && mkdir -p $changes/root/tmp/.X11-unix && mount --bind /tmp/.X11-unix $changes/root/tmp/.X11-unix"
  fi
  local b
  for b in "${binds[@]}"; do
    mounts+=" && mkdir -p $changes/root$b && mount --bind $b $changes/root$b"
  done
  exec unshare --mount --propagation private sh -c "$mounts && exec chroot $changes/root \"\$@\"" \
    chroot "$@"
}

case ${1:-} in
  make) shift; mkdir -p "$chroots"; locked "$chroots/$1.lock" make_chroot "$@" ;;
  run) shift; run "$@" ;;
  *) sed -n '2,3s/^# //p' "$0" >&2; exit 2 ;;
esac
