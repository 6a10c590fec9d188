#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what lands there.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1 build=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/qvu-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }
[[ -f $prefix/bin/qvu && -x $prefix/bin/qvu ]] || fail "bin/qvu missing or not executable"
page=$prefix/share/man/man1/qvu.1
[[ -f $page ]] || fail "share/man/man1/qvu.1 missing"
grep -q '^\.TH QVU 1' "$page" || fail "qvu.1 has no .TH QVU 1 line"
# Nothing but the program and its page is installed.
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
[[ $installed == "./bin/qvu ./share/man/man1/qvu.1 " ]] || fail "unexpected files: $installed"
echo "install_test: ok"
