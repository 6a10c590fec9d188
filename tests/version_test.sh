#!/usr/bin/env bash
# One version, CMakeLists.txt's: the manual page, the README, the upstream
# changelog and Debian's give the same, and the page is dated as the
# release in the changelog.
# Usage: version_test.sh SOURCE_DIR VERSION
set -euo pipefail
source=$1 version=$2
failures=0
differ() { echo "version_test: $1" >&2; failures=$((failures + 1)); }

# The upstream changelog's newest entry: "qvu VERSION (YYYY-MM-DD)".
top=$(head -n 1 "$source/docs/changelog")
[[ $top =~ ^qvu\ ([0-9.]+)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]] ||
  { echo "version_test: docs/changelog begins '$top', not 'qvu VERSION (DATE)'" >&2; exit 1; }
[[ ${BASH_REMATCH[1]} == "$version" ]] || differ "docs/changelog's newest entry is ${BASH_REMATCH[1]}, not $version"
released=${BASH_REMATCH[2]}

# Debian's: "qvu (VERSION-REVISION) ...".
top=$(head -n 1 "$source/debian/changelog")
[[ $top =~ ^qvu\ \(([0-9.]+)-[0-9]+\)\  ]] || differ "debian/changelog begins '$top'"
[[ ${BASH_REMATCH[1]:-} == "$version" ]] || differ "debian/changelog's newest entry is not $version-N: $top"

# The page's title line, and every "qvu N.N.N" in it.
th=$(grep -m1 '^\.TH ' "$source/docs/qvu.1")
[[ $th == ".TH QVU 1 \"$released\" \"qvu $version\" \"User Commands\"" ]] ||
  differ "docs/qvu.1's title is '$th', not of qvu $version released $released"
others=$(grep -oE 'qvu [0-9]+\.[0-9]+\.[0-9]+' "$source/docs/qvu.1" | sort -u | grep -vx "qvu $version" || true)
[[ -z $others ]] || differ "docs/qvu.1 names other versions: $others"

# The README's file names (the package, the zip) and "qvu N.N.N".
mentions=$(grep -oE 'qvu[_ -][0-9]+\.[0-9]+\.[0-9]+' "$source/README.md" | sed 's/^qvu.//' | sort -u)
[[ $mentions ]] || differ "the README names no version"
others=$(grep -vx "$version" <<<"$mentions" || true)
[[ -z $others ]] || differ "the README names other versions: $others"

((failures == 0)) || exit 1
echo "version_test: ok ($version, released $released)"
