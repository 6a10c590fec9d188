#!/usr/bin/env bash
# The title screen and main menu in a terminal of the given size (the PC's
# 80 x 25 screen centred in a larger one, the surround blue), a move of the
# highlight, Esc on Quit, and the terminal as it was afterwards.
# Usage: menu_test.sh QVU [COLUMNS ROWS]
source "$(dirname "$0")/lib.sh"
qvu=$1 columns=${2:-80} rows=${3:-25}
top=$(((rows - 25) / 2)) left=$(((columns - 80) / 2))
# Screen row and column of the PC screen's row $1, column $2.
r() { echo $(($1 + top)); }
c() { echo $(($1 + left)); }

e2e_start_shell "$columns" "$rows"
# The glyphs come out the same whatever the locale.
e2e_run_qvu "$qvu" LC_ALL=C
e2e_wait_for "QUORVANTELIS VIEWING UTILITIES"
e2e_wait_for "Quit"

e2e_expect_text "$(r 1)" "$(c 1)" "╒═══"
e2e_expect_text "$(r 25)" "$(c 77)" "═══╛"
e2e_expect_text "$(r 3)" "$(c 26)" "QUORVANTELIS VIEWING UTILITIES"
e2e_expect_colours "$(r 3)" "$(c 26)" "$(c 55)" "97/44"
e2e_expect_text "$(r 5)" "$(c 18)" " BE SURE YOU HAVE BACKED UP YOUR FILES FIRST! "
e2e_expect_colours "$(r 5)" "$(c 18)" "$(c 63)" "93/41"
e2e_expect_text "$(r 23)" "$(c 34)" "Version 9/07/94"
e2e_expect_text "$(r 24)" "$(c 18)" "↑↓ move cursor ♦ <Enter> Accept ♦ <Esc> Cancel"

# The menu window, highlight on Quit.
e2e_expect_text "$(r 7)" "$(c 26)" "╒═════════════════════════════╕"
e2e_expect_text "$(r 11)" "$(c 26)" "╘═════════════════════════════╛"
e2e_expect_text "$(r 8)" "$(c 27)" "  List All Saved Game Files  "
e2e_expect_text "$(r 10)" "$(c 27)" "           Quit              "
e2e_expect_colours "$(r 10)" "$(c 27)" "$(c 55)" "30/47"
e2e_expect_colours "$(r 8)" "$(c 27)" "$(c 55)" "97/44"

if ((columns > 80 || rows > 25)); then
  # The surround in the border colour, all round.
  e2e_expect_colours 1 1 "$columns" "*/44"
  e2e_expect_colours "$rows" 1 "$columns" "*/44"
  e2e_expect_colours "$(r 12)" 1 "$left" "*/44"
  e2e_expect_colours "$(r 12)" "$(c 81)" "$columns" "*/44"
fi

# Down from Quit wraps to the first item.
e2e_keys Down
tries=100
until (e2e_expect_colours "$(r 8)" "$(c 27)" "$(c 55)" "30/47") 2>/dev/null; do
  ((tries-- > 0)) || e2e_fail "the highlight did not move to the first item"
  sleep 0.05
done
e2e_expect_colours "$(r 10)" "$(c 27)" "$(c 55)" "97/44"

# Up back to Quit, Esc there ends the program.
e2e_keys Up
e2e_keys Escape
e2e_expect_exit 0
e2e_expect_terminal_restored
echo "ok: menu at ${columns}x$rows"
