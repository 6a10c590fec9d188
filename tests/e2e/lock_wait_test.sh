#!/usr/bin/env bash
# Another program holds the save's lock (flock(1), started here): the
# screens say so on row 24 after half a second, keep the keys typed
# meanwhile, and go on once the lock is let go; SIGTERM while the write
# waits, and Ctrl-Break while the load waits, end the program with the
# terminal put back and nothing written.
# Usage: lock_wait_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1
command -v flock >/dev/null || { echo "SKIP: no flock"; exit 77; }

head -c 50000 /dev/zero | tr '\0' '\125' >"$E2E_DIR/GAME1.SAV"
cp "$E2E_DIR/GAME1.SAV" "$E2E_DIR/game1.orig"
waiting="Waiting for another program to let go of the file."
# The lock is this script's own, on a descriptor the shell in tmux (started
# first) does not inherit.
hold() {
  exec {held}<"$E2E_DIR/GAME1.SAV"
  flock -x "$held"
}
release() { exec {held}<&-; }
# Starts the screens on the save, as e2e_run_qvu starts the program.
open_save() {
  e2e_type "sh -c 'echo \$\$ > pid; exec \"\$0\" GAME1.SAV' '$qvu'; echo EXIT=\$?"
}

e2e_start_shell 80 25
hold
open_save
e2e_wait_for "$waiting"
e2e_expect_text 24 16 "$waiting"
e2e_expect_colours 24 16 22 "96/44"
e2e_expect_colours 24 16 66 "*/44"
# Typed while the load waits: the site prompt takes them once it is up.
e2e_keys 7 Enter
sleep 0.2
release
e2e_wait_for "F2 - Edit        F9 - Exit"
e2e_expect_text 2 34 "Site"

hold
e2e_keys F2
e2e_wait_for "EDITING"
e2e_keys Space 1 2 Enter Escape
e2e_wait_for "F9 - Abort Changes     F10 - Save Changes"
e2e_keys F10
e2e_wait_for "$waiting"
kill -TERM "$(e2e_qvu_pid)"
e2e_expect_exit 143
e2e_expect_terminal_restored
cmp -s "$E2E_DIR/GAME1.SAV" "$E2E_DIR/game1.orig" || e2e_fail "written after SIGTERM"

# The exit code of this run alone on the screen.
e2e_type clear
e2e_wait_gone "EXIT=143"
open_save
e2e_wait_for "$waiting"
e2e_keys 'C-\'
e2e_expect_exit 255
e2e_expect_terminal_restored
release
cmp -s "$E2E_DIR/GAME1.SAV" "$E2E_DIR/game1.orig" || e2e_fail "the file changed"
echo "ok: waits for a lock shown, keys kept, SIGTERM and Ctrl-Break end the wait"
