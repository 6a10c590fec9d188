#!/usr/bin/env bash
# Builds the Debian package as ./setup.sh --deb does (Release, Debian's
# hardening flags) in a build folder of its own, passes it through lintian
# and checks what it holds.
# Usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
source=$1 build=$2
fail() { echo "package_test: $*" >&2; exit 1; }

for tool in dpkg-buildflags dpkg-deb dpkg-shlibdeps file lintian gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (./setup.sh installs it)"
done

# Never installs from a test: a missing package fails with the line to run.
QVU_NO_INSTALL=1 "$source/setup.sh" --deb "$build" 2>&1 || fail "the package did not build"
debs=("$build"/qvu_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "no single .deb in $build: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb --field "$deb" "$1"; }
version=$(field Version)
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || fail "version '$version' is not a native one"
[[ $(field Section) == utils ]] || fail "section is '$(field Section)', not utils"

# Every error, every warning and any hardening tag fails; information tags
# are shown for the log. A tag may be overridden only in the package's
# override file, with the reason beside it.
lintian_out=$(lintian -I --no-cfg --fail-on none "$deb" 2>&1) || fail "lintian did not run:"$'\n'"$lintian_out"
echo "$lintian_out"
bad=$(grep -E '^[EW]: |hardening-no-' <<<"$lintian_out" || true)
[[ -z $bad ]] || fail "lintian:"$'\n'"$bad"

root=$(mktemp -d "${TMPDIR:-/tmp}/qvu-package-XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
expected="./usr/bin/qvu ./usr/libexec/qvu/qvu-cli ./usr/share/doc/qvu/changelog.gz ./usr/share/doc/qvu/copyright ./usr/share/man/man1/qvu.1.gz "
files=$(cd "$root" && find . -type f -o -type l | sort | tr '\n' ' ')
[[ $files == "$expected" ]] || fail "files in the package: $files"

# Compressed with -n: no file name and no time stamp in the gzip header
# (flags byte 3, time bytes 4-7), so that rebuilds give the same bytes.
for gz in usr/share/man/man1/qvu.1.gz usr/share/doc/qvu/changelog.gz; do
  gzip -t "$root/$gz" || fail "$gz is not a sound gzip file"
  header=$(od -An -tx1 -j3 -N5 "$root/$gz" | tr -d ' \n')
  [[ $header == 0000000000 ]] || fail "$gz has a name or a time stamp in its header ($header)"
done
gzip -dc "$root/usr/share/man/man1/qvu.1.gz" | grep -q '^\.TH QVU 1 ' || fail "qvu.1.gz is not the manual page"
gzip -dc "$root/usr/share/doc/qvu/changelog.gz" | head -n 1 | grep -qF "qvu ($version) " ||
  fail "the changelog's latest entry is not $version"
copyright=$root/usr/share/doc/qvu/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: Expat' "$copyright" && grep -q 'MIT licence' "$copyright" ||
  fail "the copyright file does not name the MIT licence"

program=$root/usr/bin/qvu
# Whatever the program keeps stays in scratch folders, out of the real home.
export HOME=$root/home XDG_STATE_HOME=$root/state XDG_CACHE_HOME=$root/cache
answer=$("$program" --version </dev/null 2>&1) || fail "qvu --version failed: $answer"
[[ $answer == "qvu $version" ]] || fail "qvu --version says '$answer', not 'qvu $version'"
echo "package_test: ok ($deb)"
