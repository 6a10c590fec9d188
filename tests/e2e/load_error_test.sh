#!/usr/bin/env bash
# The saved game list, then a file one byte short of a record chosen for
# editing: "Runtime error 100 at ..." readable in the shell afterwards, exit
# code 100, the file untouched and the terminal put back. A save whose name
# would retitle the terminal and turn it red is named on standard error as
# the shells write it, acting on nothing.
# Usage: load_error_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

head -c 43778 /dev/zero >"$E2E_DIR/GAME1.SAV"
head -c 43777 /dev/zero >"$E2E_DIR/SHORT.SAV"
cp "$E2E_DIR/SHORT.SAV" "$E2E_DIR/short.orig"

e2e_start_shell 80 25
e2e_run_qvu "$qvu"
e2e_wait_for "Quit"
# List All Saved Game Files: the picker, then Esc back to the menu.
e2e_keys Down Enter
e2e_wait_for "GAME1.SAV"
e2e_expect_text 7 10 "╒"
e2e_expect_text 8 11 " GAME1.SAV      SHORT.SAV     "
e2e_expect_colours 8 11 25 "30/47"
e2e_keys Escape
e2e_wait_gone "SHORT.SAV"
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
# Edit A Saved Game on the short file.
e2e_keys Up Enter
e2e_wait_for "SHORT.SAV"
e2e_keys Right Enter
e2e_expect_exit 100
e2e_screen | grep -qE '^Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.$' ||
  e2e_fail "no run-time error report in the shell"
cmp -s "$E2E_DIR/SHORT.SAV" "$E2E_DIR/short.orig" || e2e_fail "the short file was changed"
e2e_expect_terminal_restored

cp "$E2E_DIR/SHORT.SAV" "$E2E_DIR/"$'\e]2;PWNED\a\e[41mRED.SAV'
# The first run's EXIT= line gone before the second run's is waited for.
e2e_type "clear"
e2e_wait_gone "EXIT=100"
e2e_type "'$qvu' \$'\\e]2;PWNED\\a\\e[41mRED.SAV'; echo EXIT=\$?"
e2e_expect_exit 100
# The line names the folder, so it may wrap in the pane: read it joined.
e2e_tmux capture-pane -p -J -t e2e | grep -qF "/\$'\\033']2;PWNED\$'\\a\\033'[41mRED.SAV: the file is" ||
  e2e_fail "the name is not shown escaped"
[[ $(e2e_tmux display -p -t e2e '#{pane_title}') != PWNED ]] || e2e_fail "the name retitled the terminal"
e2e_expect_colours 1 1 20 "39/49"
e2e_expect_terminal_restored
echo "ok: the list, and a short file refused with error 100, its name shown safely"
