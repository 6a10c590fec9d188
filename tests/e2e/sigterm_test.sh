#!/usr/bin/env bash
# SIGTERM while the program waits for a key: the terminal is put back and
# the program dies of the signal (the shell reports 128 + 15). Bash puts
# its own terminal modes back after a job killed by a signal, so the modes
# after a signal are checked by the pseudo-terminal tests of the session;
# the cursor and the normal screen are the program's to put back.
# Usage: sigterm_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

e2e_start_shell 80 25
e2e_run_qvu "$qvu"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
kill -TERM "$(e2e_qvu_pid)"
e2e_expect_exit 143
e2e_expect_terminal_restored
echo "ok: SIGTERM"
