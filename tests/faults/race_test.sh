#!/usr/bin/env bash
# Two or more qvu at once on one save, the real program:
#   race_test.sh QVU CASE
# concurrent_sets: 20 `set`s started together, each on another site: all
#   succeed and all 20 values are in the file.
# restore_during_set: a `restore` started while a `set` copies a long save
#   into the store waits for the set's lock, then brings back the backup the
#   set made (never a copy still being written).
# sigterm_waiting: SIGTERM (and SIGHUP) while a `set` waits for the
#   lock end it at once, with nothing written.
set -euo pipefail
qvu=$1 case=$2
fail() { echo "FAIL ($case): $*"; exit 1; }
command -v flock >/dev/null || { echo "SKIP: no flock"; exit 77; }

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_STATE_HOME=$work/state
mkdir -p "$work/saves"
save=$work/saves/GAME.SAV
"$qvu" samples "$work/samples" >/dev/null
cp "$work/samples/ALPHA.SAV" "$save"

humans() { "$qvu" show "$save" "$1" | awk 'NR == 2 { print $(NF - 1) }'; }

case $case in
  concurrent_sets)
    for site in $(seq 1 20); do
      "$qvu" set "$save" "$site" "humans=$((site + 1000))" >/dev/null 2>"$work/err.$site" &
      pids+=($!)
    done
    for i in "${!pids[@]}"; do
      wait "${pids[$i]}" || fail "set $((i + 1)) exit $?: $(cat "$work/err.$((i + 1))")"
    done
    pids=()
    for site in $(seq 1 20); do
      [[ $(humans "$site") == $((site + 1000)) ]] || fail "site $site holds $(humans "$site")"
    done
    (($("$qvu" backups --json "$save" | grep -c '"path"') == 20)) || fail "not 20 backups"
    ;;
  restore_during_set)
    # A long save: its copy into the store takes a while.
    head -c 43778 "$save" >"$work/long"
    head -c 300M /dev/urandom >>"$work/long"
    cp "$work/long" "$save"
    "$qvu" set "$save" 1 ore=1 >/dev/null
    cp "$save" "$work/before_set"
    "$qvu" set "$save" 1 ore=2 >/dev/null 2>"$work/err.set" &
    pids+=($!)
    # Once the set copies (its temporary is there), the restore starts.
    tries=400
    until compgen -G "$XDG_STATE_HOME/qvu/backups/*/.tmp.*" >/dev/null || ((tries-- == 0)); do
      sleep 0.01
    done
    ((tries > 0)) || fail "the set's copy was never seen"
    "$qvu" restore "$save" >"$work/out.restore" 2>"$work/err.restore" ||
      fail "restore exit $?: $(cat "$work/err.restore")"
    wait "${pids[0]}" || fail "set exit $?: $(cat "$work/err.set")"
    pids=()
    cmp -s "$save" "$work/before_set" || fail "the restore did not bring back the set's backup"
    newest_by_set=$("$qvu" backups "$save" | awk 'NR == 3 { print $NF }')
    grep -qF "restored from $newest_by_set" "$work/out.restore" ||
      fail "restored from $(cat "$work/out.restore"), not the set's backup $newest_by_set"
    ;;
  sigterm_waiting)
    cp "$save" "$work/before"
    for signal in TERM HUP; do
      exec {held}<"$save"
      flock -x "$held"
      "$qvu" set "$save" 1 ore=3 --wait 30 >/dev/null 2>"$work/err" &
      pid=$!
      pids+=("$pid")
      tries=200
      until grep -q "waiting for another program" "$work/err" || ((tries-- == 0)); do sleep 0.02; done
      ((tries > 0)) || fail "no word of the wait: $(cat "$work/err")"
      kill -"$signal" "$pid"
      status=0
      wait "$pid" 2>/dev/null || status=$?
      pids=()
      exec {held}<&-
      case $signal in TERM) expected=143 ;; HUP) expected=129 ;; esac
      ((status == expected)) || fail "SIG$signal while waiting: exit $status, not $expected"
      cmp -s "$save" "$work/before" || fail "written after SIG$signal"
    done
    ;;
  *) fail "no such case" ;;
esac
echo "ok: $case"
