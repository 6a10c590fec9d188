#!/usr/bin/env bash
# Another program writes the save while it is edited: F10 asks first, and
# F9 there keeps the newer save, which the screens then show; the store
# holds a copy of it.
# Usage: changed_on_disk_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

head -c 50000 /dev/zero | tr '\0' '\125' >"$E2E_DIR/GAME1.SAV"

e2e_view_site "$qvu" 1
e2e_keys F2
e2e_wait_for "EDITING"
e2e_keys Space
e2e_keys 9 9 9 9 Enter
e2e_wait_for "Ore:►9999"
e2e_keys Escape
e2e_wait_for "F9 - Abort Changes     F10 - Save Changes"
# Meanwhile the game saves: site 1's Energy (offset 9116) becomes 8721 (11 22).
printf '\021\042' | dd of="$E2E_DIR/GAME1.SAV" bs=1 seek=9116 conv=notrunc status=none
cp "$E2E_DIR/GAME1.SAV" "$E2E_DIR/newer"
e2e_keys F10
e2e_wait_for "Changed on disk since loaded, backed up.  F9 - Abort Changes  F10 - Overwrite"
e2e_expect_text 24 3 "Changed on disk since loaded, backed up."
e2e_expect_colours 24 3 9 "96/44"
e2e_expect_colours 24 1 80 "*/44"
# Keys other than F9 and F10 leave the question up.
e2e_keys x Enter
e2e_wait_for "F10 - Overwrite"
e2e_keys F9
e2e_wait_for "Enter the number of the site to edit"
e2e_keys 1 Enter
e2e_wait_for "F2 - Edit        F9 - Exit"
e2e_expect_text 4 27 "          Ore: 21845"
e2e_expect_text 5 27 "       Energy: 8721"
e2e_keys F9
e2e_wait_for "Enter the number of the site to edit"
e2e_keys Escape
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
e2e_keys Escape
e2e_expect_exit 0

cmp -s "$E2E_DIR/GAME1.SAV" "$E2E_DIR/newer" || e2e_fail "the newer save was not kept byte for byte"
backup=$(find "$XDG_STATE_HOME/qvu/backups" -name 'GAME1.SAV.*.bak')
[[ $(wc -l <<<"$backup") == 1 ]] || e2e_fail "expected one backup: $backup"
cmp -s "$backup" "$E2E_DIR/newer" || e2e_fail "the backup is not the newer save"
e2e_expect_terminal_restored
echo "ok: a save changed on disk is kept after F9"
