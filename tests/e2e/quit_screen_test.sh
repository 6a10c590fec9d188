#!/usr/bin/env bash
# Quit on a terminal without an alternate screen (tmux with alternate-screen
# off, as GNU screen's default and the Linux console): the program's last
# screen is the blank black one of RestoreScreen with the cursor at row 1,
# column 1, so the shell goes on from the top of a clear screen.
# Usage: quit_screen_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

e2e_start_shell 80 25
e2e_tmux set-option -w -t e2e alternate-screen off
e2e_run_qvu "$qvu"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
e2e_keys Escape
e2e_expect_exit 0
e2e_screen 1 | grep -qx "EXIT=0" || e2e_fail "the shell did not go on at row 1"
e2e_screen | grep -q "QUORVANTELIS" && e2e_fail "the title screen is still standing"
for row in 4 12 25; do
  [[ -z $(e2e_screen "$row" | tr -d ' ') ]] || e2e_fail "row $row is not blank"
  e2e_expect_colours "$row" 1 80 "*/40"
done
echo "ok: Quit leaves a blank black screen"
