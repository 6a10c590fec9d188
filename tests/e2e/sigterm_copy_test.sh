#!/usr/bin/env bash
# SIGTERM while the screens copy a save into the backup store after F10:
# the program dies of the signal with the terminal put back, the save is
# as it was, and the copy is gone with it. strace delivers the signal as
# the copy's first kernel copy (or, without one, its first read) begins;
# the save is long enough for the copy to go on in pieces after it.
# Usage: sigterm_copy_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1
command -v strace >/dev/null || { echo "SKIP: no strace"; exit 77; }
strace -qq -o /dev/null -e inject=getpid:error=EPERM true 2>/dev/null ||
  { echo "SKIP: strace cannot inject here"; exit 77; }

head -c 50000 /dev/zero | tr '\0' '\125' >"$E2E_DIR/GAME1.SAV"
head -c 8M /dev/urandom >>"$E2E_DIR/GAME1.SAV"
cp "$E2E_DIR/GAME1.SAV" "$E2E_DIR/game1.orig"

e2e_start_shell 80 25
# The load's read is the save's first, the write-back's locked read its
# second: the copy's reads come after.
e2e_type "strace -f -qq -o trace -P GAME1.SAV -e trace=copy_file_range,pread64 -e inject=copy_file_range:signal=SIGTERM:when=1 -e inject=pread64:signal=SIGTERM:when=3 '$qvu'; echo EXIT=\$?"
e2e_wait_for "Quit"
e2e_keys Up Enter
e2e_wait_for "GAME1.SAV"
e2e_keys Enter
e2e_wait_for "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED"
e2e_keys 1 Enter
e2e_wait_for "F2 - Edit        F9 - Exit"
e2e_keys F2
e2e_wait_for "EDITING"
e2e_keys Space 9 9 9 9 Enter
e2e_wait_for "Ore:►9999"
e2e_keys Escape
e2e_wait_for "F9 - Abort Changes     F10 - Save Changes"
e2e_keys F10
e2e_expect_exit 143
e2e_expect_terminal_restored
grep -q -- "--- SIGTERM " "$E2E_DIR/trace" || e2e_fail "no SIGTERM was delivered"
cmp -s "$E2E_DIR/GAME1.SAV" "$E2E_DIR/game1.orig" || e2e_fail "the save was written"
[[ -d $XDG_STATE_HOME/qvu/backups ]] || e2e_fail "the store was never reached"
left=$(find "$XDG_STATE_HOME" -name '.tmp.*')
[[ -z $left ]] || e2e_fail "temporaries left: $left"
echo "ok: SIGTERM during the copy"
