#!/usr/bin/env bash
# Builds the Debian package in a clean Debian 12 chroot the way a Debian
# builder would, and checks what the package promises:
#   - dpkg-buildpackage -us -uc as an ordinary user with no network, once
#     with TERM=linux LANGUAGE=fr and a TMPDIR of 20 characters, once in
#     another folder with TERM=dumb and an LC_ALL of a locale not installed;
#   - the two .deb files the same;
#   - the tests again under unshare -Ur (root with no other user ids) and
#     under faketime;
#   - lintian --pedantic -I: nothing but the upload's paperwork;
#   - autopkgtest of the package (null back end, in the chroot).
# Slow (a debootstrap the first time, three builds), so not part of test.sh.
# Needs root, debootstrap and the network to the Debian mirror for the
# chroot and the build dependencies; everything it mounts is unmounted on
# the way out.
# Usage: tools/check-debian-build.sh CHROOT_DIR
#   CHROOT_DIR keeps the debootstrapped base (CHROOT_DIR/base) between runs.
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: check-debian-build.sh CHROOT_DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
root=$dir/base
say() { printf '\n== %s\n' "$*" >&2; }
fail() { echo "check-debian-build: FAIL: $*" >&2; exit 1; }
((EUID == 0)) || fail "needs root (debootstrap, chroot, mounts)"

# The mirror apt uses here, else Debian's own.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
mirror=${mirror:-http://deb.debian.org/debian}

if [[ ! -x $root/usr/bin/apt-get ]]; then
  say "debootstrap bookworm from $mirror into $root"
  rm -rf "$root"
  debootstrap --variant=buildd bookworm "$root" "$mirror" >"$dir/debootstrap.log" 2>&1 ||
    fail "debootstrap (see $dir/debootstrap.log)"
fi

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
mount_in() { # TYPE SOURCE TARGET [OPTIONS]
  mount -t "$1" ${4:+-o "$4"} "$2" "$root$3"
  mounted+=("$root$3")
}
mount_in proc proc /proc
mount --bind /dev/pts "$root/dev/pts"
mounted+=("$root/dev/pts")
mount_in tmpfs tmpfs /dev/shm "mode=1777"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

say "build dependencies, lintian, autopkgtest and faketime (with the network)"
build_deps=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$tree/debian/control" | sed '1d;$d' |
  sed 's/^ *//; s/[ ,(<].*//' | grep -v '^debhelper-compat$' | tr '\n' ' ')
in_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -qq --no-install-recommends \
  debhelper $build_deps lintian autopkgtest faketime util-linux >"$dir/apt.log" 2>&1 ||
  fail "installing the build dependencies (see $dir/apt.log)"
in_root id builder >/dev/null 2>&1 || in_root useradd -m -s /bin/bash builder
uid=$(in_root id -u builder)

say "the source package's files, in two folders of different paths"
home=$root/home/builder
rm -rf "$home/one" "$home/the-other-folder"
version=$(sed -n 's/^project(qvu VERSION \([0-9.]*\) .*/\1/p' "$tree/CMakeLists.txt")
for folder in one the-other-folder; do
  mkdir -p "$home/$folder"
  tarball=$("$tree/tools/make-orig-tarball.sh" "$home/$folder")
  tar -xzf "$tarball" -C "$home/$folder"
  cp -R "$tree/debian" "$home/$folder/qvu-$version/"
done
tmpdir=/tmp/qvu-build-tmp20
((${#tmpdir} == 20)) || fail "the TMPDIR is not 20 characters"
mkdir -p "$root$tmpdir"
chmod 700 "$root$tmpdir"
chown -R "$uid:$uid" "$home" "$root$tmpdir"

# As builder, with no network: unshare -n as root, then the chroot drops to
# the user.
as_builder() { # DIR VAR=VALUE... -- COMMAND...
  local dir=$1 settings=()
  shift
  while [[ $1 != -- ]]; do settings+=("$1"); shift; done
  shift
  unshare -n chroot --userspec="$uid:$uid" "$root" env -i PATH=/usr/bin:/bin HOME=/home/builder \
    USER=builder LOGNAME=builder "${settings[@]}" sh -c 'cd "$0" && exec "$@"' "$dir" "$@"
}

say "dpkg-buildpackage, TERM=linux LANGUAGE=fr TMPDIR=$tmpdir, no network"
as_builder "/home/builder/one/qvu-$version" TERM=linux LANGUAGE=fr LANG=fr_FR.UTF-8 TMPDIR=$tmpdir -- \
  dpkg-buildpackage -us -uc >"$dir/build-one.log" 2>&1 || fail "the first build (see $dir/build-one.log)"
grep -E '^[0-9]+% tests passed' "$dir/build-one.log" >&2 || fail "the first build ran no tests"

say "dpkg-buildpackage in another folder, TERM=dumb LC_ALL=xx_XX.UTF-8 (not installed), no network"
as_builder "/home/builder/the-other-folder/qvu-$version" TERM=dumb LC_ALL=xx_XX.UTF-8 -- \
  dpkg-buildpackage -us -uc >"$dir/build-two.log" 2>&1 || fail "the second build (see $dir/build-two.log)"
grep -E '^[0-9]+% tests passed' "$dir/build-two.log" >&2 || fail "the second build ran no tests"

say "the same .deb from both"
deb=qvu_$version-1_amd64.deb
cmp "$home/one/$deb" "$home/the-other-folder/$deb" || fail "the two builds gave different packages"
sha256sum "$home/one/$deb" >&2

build_tree=/home/builder/one/qvu-$version/obj-x86_64-linux-gnu
say "the tests under unshare -Ur (root with no other user ids), no network"
# A user namespace cannot be made inside a chroot, so it is made outside,
# as the builder's user id, with a mount namespace of its own to chroot in.
setpriv --reuid="$uid" --regid="$uid" --clear-groups \
  unshare -Urmn --root="$root" env -i PATH=/usr/bin:/bin HOME=/home/builder TERM=xterm \
  sh -c "cd $build_tree && ctest -j$(nproc) --label-exclude 'long|build|habits'" >"$dir/unshare.log" 2>&1 ||
  fail "the tests under unshare -Ur (see $dir/unshare.log)"
grep -E 'tests passed' "$dir/unshare.log" >&2
grep -E 'Skipped' "$dir/unshare.log" >&2 || true

say "the tests under faketime, no network"
as_builder "$build_tree" TERM=xterm -- faketime '2031-06-15 12:00:00' \
  ctest -j"$(nproc)" --label-exclude 'long|build|habits' >"$dir/faketime.log" 2>&1 ||
  fail "the tests under faketime (see $dir/faketime.log)"
grep -E 'tests passed' "$dir/faketime.log" >&2

say "lintian --pedantic -I"
as_builder /home/builder/one TERM=dumb -- lintian --pedantic -I --fail-on none \
  "qvu_$version-1_amd64.changes" >"$dir/lintian.log" 2>&1 || fail "lintian did not run (see $dir/lintian.log)"
cat "$dir/lintian.log" >&2
bad=$(grep -E '^[EWIPX]: ' "$dir/lintian.log" |
  grep -vE ': (initial-upload-closes-no-bugs|debian-watch-file-is-missing|no-homepage-field)( |$)' || true)
[[ -z $bad ]] || fail "lintian found more than the upload's paperwork"

say "autopkgtest (null back end, in the chroot)"
rm -rf "$root/tmp/autopkgtest-out"
in_root autopkgtest --output-dir=/tmp/autopkgtest-out "/home/builder/one/qvu_$version-1_amd64.changes" \
  -- null >"$dir/autopkgtest.log" 2>&1 || fail "autopkgtest (see $dir/autopkgtest.log)"
grep -E '^(command-line|screens) ' "$dir/autopkgtest.log" >&2
rm -rf "$root/tmp/autopkgtest-out"

say "all checks passed"
