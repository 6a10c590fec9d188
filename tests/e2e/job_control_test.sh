#!/usr/bin/env bash
# Suspending by signal under bash's job control: while stopped the shell has
# its normal screen and cursor back; continued in the background the
# program leaves the terminal alone (and stops again, as a background job
# that wants its terminal); brought back with fg it takes the terminal
# again and repaints the whole screen, its keys in raw mode (Ctrl-\ is
# Ctrl-Break, not SIGQUIT). Started by a script, the whole job stops: the
# shell's prompt comes back, and fg brings back script and program.
# Usage: job_control_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

expect_screen() {
  [[ $(e2e_tmux display -p -t e2e '#{alternate_on}') == "$2" ]] ||
    e2e_fail "$1: alternate screen is not $2"
  [[ $(e2e_tmux display -p -t e2e '#{cursor_flag}') == "$3" ]] || e2e_fail "$1: cursor flag not $3"
}

e2e_start_shell 80 25
e2e_type "set -m -b"
# The program alone as a job of the interactive shell.
e2e_type "sh -c 'echo \$\$ > pid; exec \"\$0\"' '$qvu'"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
pid=$(e2e_qvu_pid)

# Stopped by SIGTSTP: the shell's prompt on its own screen.
kill -TSTP "$pid"
e2e_wait_for "Stopped"
expect_screen "stopped" 0 1
# Continued in the background: nothing of the program shows.
e2e_type "bg; echo BG-DONE"
e2e_wait_for -x "BG-DONE"
# It stops again at once, wanting its terminal; bash says so (set -b).
tries=200
until (($(e2e_screen | grep -c "Stopped") >= 2)); do
  ((tries-- > 0)) || e2e_fail "the program did not stop again in the background"
  sleep 0.05
done
expect_screen "continued in the background" 0 1
if e2e_screen | grep -q "QUORVANTELIS"; then e2e_fail "the program drew in the background"; fi
# Brought back: the whole screen again.
e2e_type "fg"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
expect_screen "after fg" 1 0
e2e_expect_text 10 27 "           Quit              "
e2e_expect_colours 10 27 55 "30/47"

# Stopped from outside (SIGSTOP cannot be caught) and brought back.
kill -STOP "$pid"
e2e_wait_for "Stopped"
e2e_type "clear; fg; echo EXIT=\$?"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
expect_screen "after SIGSTOP and fg" 1 0

# Raw mode is back: Ctrl-\ is Ctrl-Break, which the menu ignores (a
# SIGQUIT would end the program with 131), and Esc on Quit acts at once.
e2e_keys 'C-\'
e2e_keys Escape
e2e_expect_exit 0
e2e_expect_terminal_restored

# Under a script that waits for it, as run.sh or make would run it.
cat >"$E2E_DIR/script.sh" <<'SCRIPT'
sh -c 'echo $$ > pid; exec "$0"' "$1"
echo "SCRIPT-END $?"
SCRIPT
e2e_type "clear; bash script.sh '$qvu'"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
pid=$(e2e_qvu_pid)
kill -TSTP "$pid"
e2e_wait_for "Stopped"
e2e_type "echo PROMPT-BACK"
e2e_wait_for -x "PROMPT-BACK"
expect_screen "stopped under a script" 0 1
e2e_type "fg"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
expect_screen "the script after fg" 1 0
e2e_expect_text 10 27 "           Quit              "
e2e_keys Escape
e2e_wait_for -x "SCRIPT-END 0"
e2e_expect_terminal_restored
echo "ok: stop, background, foreground; under a script"
