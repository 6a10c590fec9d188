#!/usr/bin/env bash
# Builds the Debian package of debian/ as ./setup.sh --deb does, twice, in
# two folders of different paths (with nocheck: the tests run here already),
# and checks that both give the same .deb, that lintian finds nothing but
# the upload's paperwork in the .changes, the .dsc and the .deb, and what
# the package holds.
# Usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
source=$1 build=$2
fail() { echo "package_test: $*" >&2; exit 1; }

for tool in dpkg-buildpackage dpkg-deb dh git lintian gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (./setup.sh installs it)"
done
git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }

# Never installs from a test: a missing package fails with the line to run.
builds=("$build/one" "$build/the-second-one")
for folder in "${builds[@]}"; do
  DEB_BUILD_OPTIONS=nocheck QVU_NO_INSTALL=1 "$source/setup.sh" --deb "$folder" 2>&1 ||
    fail "the package did not build in $folder"
done
debs=("${builds[0]}"/qvu_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "no single .deb in ${builds[0]}: ${debs[*]}"
deb=${debs[0]}
cmp -s "$deb" "${builds[1]}/${deb##*/}" ||
  fail "two builds in different folders gave different packages: $deb, ${builds[1]}/${deb##*/}"
version=$(sed -n 's/^project(qvu VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
# nocheck builds no tests at all.
! compgen -G "${builds[0]}/qvu-$version/obj-*/tests" >/dev/null || fail "nocheck built the tests"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Version) == "$version-"* ]] || fail "version '$(field Version)' is not $version with a revision"
[[ $(field Section) == utils ]] || fail "section is '$(field Section)', not utils"

# Every tag but the upload's paperwork (the ITP bug the first upload
# closes, a watch file, a home page) fails.
changes=("${builds[0]}"/qvu_*.changes)
lintian_out=$(lintian --pedantic -I --no-cfg --fail-on none "${changes[0]}" 2>&1) ||
  fail "lintian did not run:"$'\n'"$lintian_out"
echo "$lintian_out"
bad=$(grep -E '^[EWIPX]: ' <<<"$lintian_out" |
  grep -vE ': (initial-upload-closes-no-bugs|debian-watch-file-is-missing|no-homepage-field)( |$)' || true)
[[ -z $bad ]] || fail "lintian:"$'\n'"$bad"

root=$(mktemp -d "${TMPDIR:-/tmp}/qvu-package-XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
expected="./usr/bin/qvu ./usr/libexec/qvu/qvu-cli ./usr/share/doc/qvu/changelog.Debian.gz ./usr/share/doc/qvu/changelog.gz ./usr/share/doc/qvu/copyright ./usr/share/man/man1/qvu.1.gz "
files=$(cd "$root" && find . -type f -o -type l | sort | tr '\n' ' ')
[[ $files == "$expected" ]] || fail "files in the package: $files"

doc=$root/usr/share/doc/qvu
gzip -dc "$root/usr/share/man/man1/qvu.1.gz" | cmp -s - "$source/docs/qvu.1" || fail "qvu.1.gz is not docs/qvu.1"
gzip -dc "$doc/changelog.gz" | cmp -s - "$source/docs/changelog" || fail "changelog.gz is not docs/changelog"
gzip -dc "$doc/changelog.Debian.gz" | cmp -s - "$source/debian/changelog" ||
  fail "changelog.Debian.gz is not debian/changelog"
cmp -s "$doc/copyright" "$source/debian/copyright" || fail "the copyright file is not debian/copyright"

program=$root/usr/bin/qvu
# Whatever the program keeps stays in scratch folders, out of the real home.
export HOME=$root/home XDG_STATE_HOME=$root/state XDG_CACHE_HOME=$root/cache
answer=$("$program" --version </dev/null 2>&1) || fail "qvu --version failed: $answer"
[[ $answer == "qvu $version" ]] || fail "qvu --version says '$answer', not 'qvu $version'"
echo "package_test: ok ($deb, the same from both folders)"
