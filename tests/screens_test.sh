#!/usr/bin/env bash
# Draws the screen pictures afresh and compares them with the committed ones,
# so that docs/screens shows the screens as the program draws them now.
# Usage: screens_test.sh QVU_SCREENS COMMITTED_DIR
set -euo pipefail
tool=$1 committed=$2
fresh=$(mktemp -d "${TMPDIR:-/tmp}/qvu-screens-test-XXXXXX")
trap 'rm -rf "$fresh"' EXIT

"$tool" "$fresh"
if ! diff -r -q "$committed" "$fresh" >&2; then
  echo "screens_test: docs/screens differs from the screens drawn now;" \
    "run build/qvu-screens docs/screens and commit the pictures" >&2
  exit 1
fi
echo "screens_test: ok"
