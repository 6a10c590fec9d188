#!/usr/bin/env bash
# Ctrl-\ (the terminal's Ctrl-Break) while the site view waits for a key:
# "^C" on the way out, readable in the shell afterwards, exit code 255,
# and the terminal put back.
# Usage: ctrl_break_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

# One saved game of one whole record; its contents do not matter here.
head -c 43778 /dev/zero >"$E2E_DIR/GAME1.SAV"

e2e_start_shell 80 25
e2e_run_qvu "$qvu"
e2e_wait_for "Quit"
e2e_keys Up Enter
e2e_wait_for "Select the game to load, or press Esc to abort."
e2e_wait_for "GAME1.SAV"
e2e_keys Enter
e2e_wait_for "Enter the number of the site to edit"
e2e_keys 7 Enter
e2e_wait_for "F2 - Edit        F9 - Exit"
e2e_keys 'C-\'
e2e_expect_exit 255
e2e_screen | grep -qx '\^C' || e2e_fail "no ^C in the shell"
e2e_expect_terminal_restored
echo "ok: Ctrl-Break at a key wait"
