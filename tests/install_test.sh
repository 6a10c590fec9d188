#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what lands there.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qvu-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }
# The program, the command line it execs, its manual page, the licence and
# the changelog (uncompressed: a packager's tools compress them); nothing else.
installed=$(cd "$prefix" && find . -type f -o -type l | sort | tr '\n' ' ')
expected="./bin/qvu ./libexec/qvu/qvu-cli ./share/doc/qvu/changelog ./share/doc/qvu/copyright ./share/man/man1/qvu.1 "
[[ $installed == "$expected" ]] || fail "installed: $installed"
[[ -x $prefix/bin/qvu ]] || fail "bin/qvu is not executable"
# Installed, qvu finds its command line in the helper folder, not beside it.
answer=$(HOME=$prefix "$prefix/bin/qvu" --version </dev/null 2>&1) || fail "qvu --version: $answer"
[[ $answer == "qvu "* ]] || fail "qvu --version says '$answer'"
# Without it, a verb is refused with 127 and the places looked in.
mkdir -p "$prefix/alone/bin"
cp "$prefix/bin/qvu" "$prefix/alone/bin/qvu"
status=0
answer=$(HOME=$prefix "$prefix/alone/bin/qvu" --version </dev/null 2>&1) || status=$?
[[ $status == 127 && $answer == "qvu: cannot run the command line ("*"qvu-cli"* ]] ||
  fail "qvu without qvu-cli: exit $status, '$answer'"
grep -q '^\.TH QVU 1 ' "$prefix/share/man/man1/qvu.1" || fail "qvu.1 has no .TH QVU 1 line"
head -n 1 "$prefix/share/doc/qvu/changelog" | grep -q '^qvu [0-9]' || fail "changelog is not qvu's changelog"
grep -q '^License: Expat' "$prefix/share/doc/qvu/copyright" || fail "the copyright file names no licence"
# --strip, as the README gives it for a system-wide install, must work too.
"$cmake" --install "$build" --prefix "$prefix/stripped" --strip >/dev/null
[[ -x $prefix/stripped/bin/qvu ]] || fail "--strip installed no program"
echo "install_test: ok"
