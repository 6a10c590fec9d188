#!/usr/bin/env bash
# qvu FILE: the screens open straight at that save's roster, as if it had
# been picked under "Edit A Saved Game"; Esc at the site prompt leads to the
# main menu. qvu DIR starts the screens in that folder. A FILE that cannot be loaded ends with its run-time error. A
# verb in the same terminal prints into the shell and leaves the terminal
# as it was.
# Usage: open_file_test.sh QVU
source "$(dirname "$0")/lib.sh"
qvu=$1

scratch="HOME=$E2E_DIR/home XDG_STATE_HOME=$E2E_DIR/state XDG_CACHE_HOME=$E2E_DIR/cache"
mkdir -p "$E2E_DIR/saves"
"$qvu" samples "$E2E_DIR/saves" >/dev/null
cp "$E2E_DIR/saves/ALPHA.SAV" "$E2E_DIR/alpha.orig"
first=$("$qvu" show "$E2E_DIR/saves/ALPHA.SAV" 1 --json | sed -n 's/^  "name": "\(.*\)",$/\1/p')
[[ -n $first ]] || e2e_fail "no name for site 1"

# Starts qvu with one argument; the shell prints EXIT=<code> after it.
run_with() {
  e2e_type "env $scratch sh -c 'echo \$\$ > pid; exec \"\$0\" \"\$1\"' '$qvu' '$1'; echo EXIT=\$?"
}

e2e_start_shell 80 25
run_with saves/ALPHA.SAV
e2e_wait_for "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED"
e2e_wait_for "Enter the number of the site to edit"
e2e_screen | grep -qF "$first" || e2e_fail "site 1 ($first) is not in the roster"
e2e_keys 1 Enter
e2e_wait_for "VIEWING"
e2e_wait_for "Site $first"
e2e_keys F9
e2e_wait_for "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED"
e2e_keys Escape
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
e2e_keys Escape
e2e_expect_exit 0
cmp -s "$E2E_DIR/saves/ALPHA.SAV" "$E2E_DIR/alpha.orig" || e2e_fail "the save was changed"
e2e_expect_terminal_restored

# qvu DIR: the screens start in that folder, whose saves the picker lists
# under its path.
e2e_type clear
run_with saves
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
e2e_keys Up Enter
e2e_wait_for "ALPHA.SAV"
header=$(e2e_screen 7)
[[ $header == *" $E2E_DIR/saves/*.SAV "* ]] || e2e_fail "the picker's header is not the folder given: $header"
e2e_keys Escape
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
e2e_keys Escape
e2e_expect_exit 0
e2e_expect_terminal_restored

e2e_type clear
run_with saves/MISSING.SAV
e2e_expect_exit 2
e2e_screen | grep -qE '^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$' ||
  e2e_fail "no run-time error report for a missing save"
e2e_expect_terminal_restored

# A verb never takes the terminal over: its table lands in the shell.
e2e_type clear
e2e_type "env $scratch TERM=xterm-256color '$qvu' sites saves/ALPHA.SAV | head -n 2; echo EXIT=\$?"
e2e_expect_exit 0
e2e_wait_for -x "No  Name          Ore  Energy  Life support  Humans  Robots"
e2e_screen | grep -qE "^ 1  $first " || e2e_fail "site 1 not printed"
e2e_expect_terminal_restored
echo "ok: qvu FILE opens at the roster, qvu DIR lists its saves, a missing FILE gives error 2, a verb prints into the shell"
