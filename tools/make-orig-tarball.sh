#!/usr/bin/env bash
# Makes the upstream tarball of the Debian source package, qvu_VERSION.orig.tar.gz,
# from the tree by git archive: the files git tracks (uncommitted changes to
# them included), without debian/, under qvu-VERSION/, with the times of the
# commit and no name or time in the gzip header, so that one tree always
# gives the same bytes. VERSION is the one of CMakeLists.txt's project().
# Usage: tools/make-orig-tarball.sh [OUT_DIR]   (default: the folder above the tree)
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$tree/..}
version=$(sed -n 's/^project(qvu VERSION \([0-9.]*\) .*/\1/p' "$tree/CMakeLists.txt")
[[ $version ]] || { echo "make-orig-tarball: no version in $tree/CMakeLists.txt" >&2; exit 1; }
git -C "$tree" rev-parse --git-dir >/dev/null 2>&1 ||
  { echo "make-orig-tarball: $tree is not a git checkout" >&2; exit 1; }
# A commit of the working tree as it is (git stash create gives none when
# nothing changed).
commit=$(git -C "$tree" stash create)
commit=${commit:-HEAD}
mkdir -p "$out"
tarball=$out/qvu_$version.orig.tar.gz
git -C "$tree" archive --format=tar --prefix="qvu-$version/" "$commit" -- . ':(exclude)debian' |
  gzip -9n >"$tarball.new"
mv "$tarball.new" "$tarball"
echo "$tarball"
