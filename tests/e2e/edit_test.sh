#!/usr/bin/env bash
# One edit from the main menu to the write-back: site 1's Ore set to 9999,
# saved with F10; afterwards the file differs only in the two bytes of that
# value (0F 27 at offsets 9112 and 9113).
# Usage: edit_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

# A record of zeros with a tail past it, which must survive too.
head -c 50000 /dev/zero | tr '\0' '\125' >"$E2E_DIR/GAME1.SAV"
cp "$E2E_DIR/GAME1.SAV" "$E2E_DIR/game1.orig"

e2e_view_site "$qvu" 1
e2e_expect_text 4 27 "          Ore: 21845"
e2e_keys F2
e2e_wait_for "EDITING"
e2e_expect_text 4 41 "►"
e2e_keys Space
e2e_keys 9 9 9 9 Enter
e2e_wait_for "Ore:►9999"
e2e_keys Escape
e2e_wait_for "F9 - Abort Changes     F10 - Save Changes"
e2e_keys F10
e2e_wait_for "Enter the number of the site to edit"
e2e_keys Escape
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
e2e_keys Escape
e2e_expect_exit 0

[[ $(stat -c %s "$E2E_DIR/GAME1.SAV") == 50000 ]] || e2e_fail "the file's length changed"
# cmp -l: 1-based offset, old and new byte in octal (0x55 = 125, 0x0F = 17, 0x27 = 47).
diffs=$(cmp -l "$E2E_DIR/game1.orig" "$E2E_DIR/GAME1.SAV" | awk '{print $1, $2, $3}' || true)
expected=$(printf '%s\n' "9113 125 17" "9114 125 47")
[[ $diffs == "$expected" ]] || e2e_fail "unexpected changes: $diffs"
e2e_expect_terminal_restored
echo "ok: one edit written back in place"
