# End-to-end runs of the real program: qvu inside a shell in a tmux pane of
# a private tmux server, its screen read back with capture-pane.
# Source it, then call e2e_start_shell COLUMNS ROWS.
set -euo pipefail
# Pane text is walked character by character, so the shell must know UTF-8;
# and its messages are read back in English, whatever the builder's LANGUAGE.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
unset TMUX

if ! command -v tmux >/dev/null; then
  echo "tmux is not installed" >&2
  exit 77
fi

E2E_SOCKET=qvu-test-$$
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/qvu-e2e-XXXXXX")
E2E_PROMPT='e2e> '
# The program's backups and any other state go to a scratch home, never the
# home of whoever runs the tests.
E2E_HOME=$(mktemp -d "${TMPDIR:-/tmp}/qvu-e2e-home-XXXXXX")
export HOME=$E2E_HOME/home XDG_STATE_HOME=$E2E_HOME/state XDG_CACHE_HOME=$E2E_HOME/cache
# The tmux server's socket too, never in a shared /tmp/tmux-UID that another
# run (or the same user id in another user namespace) may have made.
export TMUX_TMPDIR=$E2E_HOME

e2e_tmux() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server 2>/dev/null || true
  rm -rf "$E2E_DIR" "$E2E_HOME"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  e2e_tmux capture-pane -p -t e2e >&2 || true
  exit 1
}

# The pane's screen, row N only when given (1-based).
e2e_screen() {
  if (($# == 0)); then
    e2e_tmux capture-pane -p -t e2e
  else
    e2e_tmux capture-pane -p -t e2e -S $(($1 - 1)) -E $(($1 - 1))
  fi
}

# Waits until the screen shows the text (10 seconds at most); with -x, as a
# whole line (so that a command line that names it does not count).
e2e_wait_for() {
  local whole=() tries=200
  if [[ $1 == -x ]]; then whole=(-x); shift; fi
  local text=$1
  while ((tries-- > 0)); do
    if e2e_screen | grep -qF "${whole[@]}" -- "$text"; then return 0; fi
    sleep 0.05
  done
  e2e_fail "timed out waiting for \"$text\""
}

# Waits until the text has gone from the screen.
e2e_wait_gone() {
  local text=$1 tries=200
  while ((tries-- > 0)); do
    if ! e2e_screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  e2e_fail "timed out waiting for \"$text\" to go"
}

# A shell at the given size, in a scratch directory.
e2e_start_shell() {
  e2e_tmux new-session -d -s e2e -x "$1" -y "$2" -c "$E2E_DIR" \
    "env PS1='$E2E_PROMPT' bash --norc --noprofile"
  e2e_wait_for "${E2E_PROMPT% }"
}

# Types a command line into the shell.
e2e_type() {
  e2e_tmux send-keys -t e2e -l -- "$1"
  e2e_tmux send-keys -t e2e Enter
}

e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }

# Starts the program (with any environment settings given, e.g. LC_ALL=C);
# its process id goes to $E2E_DIR/pid and the shell prints EXIT=<code> after it.
e2e_run_qvu() {
  local qvu=$1
  shift
  e2e_type "env $* sh -c 'echo \$\$ > pid; exec \"\$0\"' '$qvu'; echo EXIT=\$?"
}

e2e_qvu_pid() { cat "$E2E_DIR/pid"; }

# Starts the program in an 80 x 25 shell and goes from the main menu through
# the first save in the list to the VIEWING screen of the site given.
e2e_view_site() {
  local qvu=$1 site=$2
  e2e_start_shell 80 25
  e2e_run_qvu "$qvu"
  e2e_wait_for "Quit"
  e2e_keys Up Enter
  e2e_wait_for "GAME1.SAV"
  e2e_keys Enter
  e2e_wait_for "ALL ACTIVE SITES IN THE ORDER THEY WERE CREATED"
  e2e_keys "$site" Enter
  e2e_wait_for "F2 - Edit        F9 - Exit"
}

# Waits for the program to end and checks the exit code the shell printed.
e2e_expect_exit() {
  local tries=200
  local screen
  while ((tries-- > 0)); do
    # One capture for both: the shell may clear the screen in between.
    screen=$(e2e_screen)
    if grep -qxE 'EXIT=[0-9]+' <<<"$screen"; then
      grep -qx "EXIT=$1" <<<"$screen" || e2e_fail "exit code not $1"
      return 0
    fi
    sleep 0.05
  done
  e2e_fail "timed out waiting for the program to end"
}

# Characters FROM..TO (1-based columns) of screen row N.
e2e_text() {
  local line
  line=$(e2e_screen "$1")
  printf '%s' "${line:$(($2 - 1)):$(($3 - $2 + 1))}"
}

e2e_expect_text() {
  local row=$1 from=$2 expected=$3 got
  got=$(e2e_text "$row" "$from" $((from + ${#expected} - 1)))
  [[ $got == "$expected" ]] || e2e_fail "row $row column $from: \"$got\", expected \"$expected\""
}

# The colours of the cells of screen row N as "fg/bg" SGR numbers, one a
# line (39 and 49: the terminal's default colours); -N keeps the trailing
# blanks, which have colours too.
e2e_colours() {
  local line fg=39 bg=49 i=0 ch code
  line=$(e2e_tmux capture-pane -p -e -N -t e2e -S $(($1 - 1)) -E $(($1 - 1)))
  while ((i < ${#line})); do
    ch=${line:i:1}
    if [[ $ch == $'\e' ]]; then
      local rest=${line:i+2}
      local params=${rest%%m*}
      i=$((i + 2 + ${#params} + 1))
      IFS=';' read -ra codes <<<"${params:-0}"
      for code in "${codes[@]}"; do
        code=$((10#${code:-0}))
        if ((code == 0)); then fg=39 bg=49
        elif ((code >= 30 && code <= 39 || code >= 90 && code <= 97)); then fg=$code
        elif ((code >= 40 && code <= 49 || code >= 100 && code <= 107)); then bg=$code
        fi
      done
    else
      echo "$fg/$bg"
      i=$((i + 1))
    fi
  done
}

# Every cell FROM..TO of row N has colours matching the pattern ("97/44", "*/44").
e2e_expect_colours() {
  local row=$1 from=$2 to=$3 pattern=$4 column=0 colour
  while read -r colour; do
    column=$((column + 1))
    ((column < from || column > to)) && continue
    # shellcheck disable=SC2053
    [[ $colour == $pattern ]] || e2e_fail "row $row column $column has colours $colour, expected $pattern"
  done < <(e2e_colours "$row")
  ((column >= to)) || e2e_fail "row $row has only $column cells"
}

# After the program: the shell's terminal is back in cooked mode with echo,
# the cursor visible and the normal screen shown.
e2e_expect_terminal_restored() {
  e2e_type "stty -a > stty.txt; echo STTY-DONE"
  e2e_wait_for -x "STTY-DONE"
  local modes
  modes=$(tr ' ;' '\n\n' <"$E2E_DIR/stty.txt")
  grep -qx icanon <<<"$modes" || e2e_fail "not in canonical mode: $(cat "$E2E_DIR/stty.txt")"
  grep -qx echo <<<"$modes" || e2e_fail "echo is off: $(cat "$E2E_DIR/stty.txt")"
  [[ $(e2e_tmux display -p -t e2e '#{cursor_flag}') == 1 ]] || e2e_fail "cursor hidden"
  [[ $(e2e_tmux display -p -t e2e '#{alternate_on}') == 0 ]] || e2e_fail "still on the alternate screen"
}
