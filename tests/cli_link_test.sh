#!/usr/bin/env bash
# qvu-cli holds no screen code: no function defined in the screens'
# libraries (the platform's screen part, the shell, the sites) is defined in
# it. What pulls one in is a file of the command line's own or of a layer
# below it that shares an object file with screen code.
# Usage: cli_link_test.sh QVU_CLI SCREEN_LIBRARY...
set -euo pipefail
cli=$1
shift
fail() { echo "cli_link_test: $*" >&2; exit 1; }
command -v nm >/dev/null || fail "no nm"
defined() { nm --defined-only --extern-only "$@" 2>/dev/null | awk 'NF == 3 && $2 ~ /[TWBDR]/ { print $3 }' | sort -u; }
screens=$(defined "$@")
[[ $screens ]] || fail "no symbols in $*"
# A copy of an inline function or a template may be in both; only what the
# screens' libraries define out of line counts.
inline=$(nm --defined-only --extern-only "$@" 2>/dev/null | awk 'NF == 3 && $2 == "W" { print $3 }' | sort -u)
found=$(comm -12 <(defined "$cli") <(comm -23 <(echo "$screens") <(echo "$inline")))
if [[ $found ]]; then
  echo "qvu-cli defines what the screens' libraries define:" >&2
  c++filt <<<"$found" | head -20 >&2
  fail "screen code linked into $cli"
fi
# The names the screens are known by, as a check on the check.
for name in PickWindow PickFile ReadKeyPress WriteLine; do
  grep -q "$name" < <(c++filt <<<"$screens") || fail "$name is not among the screens' symbols"
done
echo "cli_link_test: ok"
