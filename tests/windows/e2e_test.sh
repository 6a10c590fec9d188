#!/usr/bin/env bash
# qvu.exe under wine in tmux, as tests/e2e runs the Linux program: the
# title screen, the picker with the folder's Windows path in its header,
# the roster, an edit written back (exactly the two bytes of the value,
# after a durable backup in %LOCALAPPDATA%), and after the end the exit
# code and a visible cursor. Keys go one at a time with pauses, and none of
# those wine's console mangles (Home, End, Ctrl-C, Ctrl-Z, Ctrl-\) is
# used; Esc only alone, where the editor needs it.
# Usage: e2e_test.sh WINE QVU_EXE
source "$(dirname "$0")/../e2e/lib.sh"
wine=$1
exe=$(realpath "$2")
export WINEDEBUG=-all
unix_to_wine() { printf 'Z:%s' "${1//\//\\}"; }

head -c 50000 /dev/zero | tr '\0' '\125' >"$E2E_DIR/GAME1.SAV"
cp "$E2E_DIR/GAME1.SAV" "$E2E_DIR/game1.orig"
mkdir "$E2E_DIR/appdata"

key() {
  e2e_keys "$@"
  sleep 0.3
}

# Wine's console draws a screen in pieces: once the text is there, the
# rest of the screen a moment later.
drawn() {
  e2e_wait_for "$1"
  sleep 1
}

e2e_start_shell 80 25
# LOCALAPPDATA set inside: wine sets its own from the prefix.
e2e_type "$wine cmd /c 'set LOCALAPPDATA=$(unix_to_wine "$E2E_DIR/appdata")&& $(unix_to_wine "$exe")'; echo EXIT=\$?"
drawn "QUORVANTELIS VIEWING UTILITIES"
# The title screen's text as the Linux one's (tests/e2e/menu_test.sh). Not
# its colours: wine's console sends only the changes it thinks needed, so
# tmux's cells do not show them all; the console backend's tests read the
# attribute bytes back instead.
e2e_expect_text 1 1 "╒═══"
e2e_expect_text 25 77 "═══╛"
e2e_expect_text 3 26 "QUORVANTELIS VIEWING UTILITIES"
e2e_expect_text 5 18 " BE SURE YOU HAVE BACKED UP YOUR FILES FIRST! "
e2e_expect_text 23 34 "Version 9/07/94"
e2e_expect_text 24 18 "↑↓ move cursor ♦ <Enter> Accept ♦ <Esc> Cancel"
e2e_expect_text 7 26 "╒═════════════════════════════╕"
e2e_expect_text 11 26 "╘═════════════════════════════╛"
e2e_expect_text 8 27 "  List All Saved Game Files  "
e2e_expect_text 10 27 "           Quit              "
key Up
key Enter
drawn "GAME1.SAV"
e2e_expect_text 7 10 "╒"
header=$(e2e_screen 7)
[[ $header == *" $(unix_to_wine "$E2E_DIR")\\*.SAV "* ]] || e2e_fail "the picker's header is not the folder's Windows path: $header"
e2e_expect_text 8 10 "│ GAME1.SAV "
key Enter
drawn "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED"
e2e_expect_text 3 11 "1  UUUUUUUUUU      21  UUUUUUUUUU      41  UUUUUUUUUU"
e2e_expect_text 24 8 "Enter the number of the site to edit, or press Esc to exit."
key 1
key Enter
drawn "F2 - Edit        F9 - Exit"
e2e_expect_text 4 27 "          Ore: 21845"
key F2
drawn "EDITING"
e2e_expect_text 4 41 "►"
key Space
for digit in 9 9 9 9; do key "$digit"; done
key Enter
e2e_wait_for "Ore:►9999"
sleep 0.5
key Escape
e2e_wait_for "F9 - Abort Changes     F10 - Save Changes"
key F10
e2e_wait_for "Enter the number of the site to edit"
sleep 0.5
key Escape
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
sleep 0.5
key Escape
e2e_expect_exit 0
[[ $(e2e_tmux display -p -t e2e '#{cursor_flag}') == 1 ]] || e2e_fail "cursor hidden after the end"

[[ $(stat -c %s "$E2E_DIR/GAME1.SAV") == 50000 ]] || e2e_fail "the file's length changed"
diffs=$(cmp -l "$E2E_DIR/game1.orig" "$E2E_DIR/GAME1.SAV" | awk '{print $1, $2, $3}' || true)
expected=$(printf '%s\n' "9113 125 17" "9114 125 47")
[[ $diffs == "$expected" ]] || e2e_fail "unexpected changes: $diffs"
backups=("$E2E_DIR"/appdata/qvu/backups/*/GAME1.SAV.*.bak)
((${#backups[@]} == 1)) && cmp -s "${backups[0]}" "$E2E_DIR/game1.orig" ||
  e2e_fail "no backup of the save as it was in appdata/qvu/backups: $(find "$E2E_DIR/appdata")"
echo "ok: title, picker, roster and one edit written back under wine"
