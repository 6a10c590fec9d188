#!/usr/bin/env bash
# What can be checked of debian/ without building it: the source format,
# the build run without root and hardened, the test-only build dependencies
# marked <!nocheck> and the same as setup.sh --deb installs, scripts that
# can run, the copyright file carrying LICENSE's terms, and the tests left
# out of dh_auto_test being labels that exist.
# Usage: debian_test.sh SOURCE_DIR
set -euo pipefail
source=$1
debian=$source/debian
failures=0
wrong() { echo "debian_test: $*" >&2; failures=$((failures + 1)); }

[[ $(<"$debian/source/format") == "3.0 (quilt)" ]] || wrong "source format is not 3.0 (quilt)"
grep -qx 'Rules-Requires-Root: no' "$debian/control" || wrong "no 'Rules-Requires-Root: no'"
grep -qx 'export DEB_BUILD_MAINT_OPTIONS = hardening=+all' "$debian/rules" || wrong "rules: not hardening=+all"
for script in rules tests/command-line tests/screens; do
  [[ -x $debian/$script ]] || wrong "debian/$script is not executable"
done

# Build-Depends, one a line: those only the tests need carry <!nocheck>.
depends=$(awk '/^Build-Depends:/ { on = 1; next } on && /^ / { print; next } on { exit }' "$debian/control" |
  sed 's/^ *//; s/,$//')
while read -r package rest; do
  profile=$(grep -oE '<[^>]*>' <<<"$rest" || true)
  case $package in
    libgtest-dev | strace | tmux) [[ $profile == "<!nocheck>" ]] || wrong "$package is not <!nocheck>" ;;
    *) [[ -z $profile ]] || wrong "$package is built with $profile only" ;;
  esac
done <<<"$depends"
# setup.sh --deb installs them all (but debhelper-compat, which debhelper is).
listed=$(sed -n 's/^deb_packages=(\(.*\))$/\1/p; s/^program_packages=(\(.*\))$/\1/p' "$source/setup.sh" | tr ' ' '\n')
for package in $(awk '{ print $1 }' <<<"$depends"); do
  [[ $package == debhelper-compat ]] && package=debhelper
  grep -qx "$package" <<<"$listed" || wrong "setup.sh --deb does not install $package"
done

# The copyright file's licence is LICENSE's, line for line.
terms=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")
carried=$(awk '/^License: Expat$/ { n++ } n == 2 && /^ / { print }' "$debian/copyright" | sed 's/^ //; s/^\.$//')
[[ $terms == "$carried" ]] || wrong "debian/copyright's licence text is not LICENSE's"

# dh_auto_test leaves out labels that exist.
excluded=$(sed -n "s/.*--label-exclude '\([^']*\)'.*/\1/p" "$debian/rules")
[[ $excluded ]] || wrong "rules: no --label-exclude for dh_auto_test"
labels=$(sed -n 's/^set(QVU_TEST_LABELS \([a-z0-9 ]*\) CACHE.*/\1/p' "$source/tests/labels.cmake")
for label in ${excluded//|/ }; do
  [[ " $labels " == *" $label "* ]] || wrong "rules leaves out label $label, which no test has"
done

((failures == 0)) || exit 1
echo "debian_test: ok"
