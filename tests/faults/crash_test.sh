#!/usr/bin/env bash
# qvu killed at every file-system call of a write-back, one run for each:
#   crash_test.sh QVU CASE    (CASE: set, import, restore, restore_deleted, prune)
# The run is traced once to list its calls (qvu hands its command line to
# qvu-cli in the same process); then, for each call made after the save is
# first opened, a fresh copy of the same files is worked on again and the
# program killed on entering that call (strace counts the calls of one name:
# the Jth call of that name). After each kill: the save holds the bytes it
# had before or the intended ones, or a complete copy of what it had is
# listed; every backup listed holds a state the save had; and a clean
# `set` afterwards succeeds with its backup durable before the save is
# written. Exits 77 (skipped) where strace cannot inject.
set -euo pipefail
qvu=$1 case=$2

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL ($case, $where): $*"; exit 1; }
where="setup"

command -v strace >/dev/null || skip "no strace"
strace -qq -o /dev/null -e inject=getpid:error=EPERM true 2>/dev/null ||
  skip "strace cannot inject here (ptrace not permitted?)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every run works in the same folder, so that paths (and the store's folder
# name) and with them the calls are the same each time.
live=$work/live template=$work/template states=$work/states
mkdir -p "$template/saves" "$template/state" "$states"
export HOME=$template/home XDG_STATE_HOME=$live/state
save=$live/saves/GAME.SAV

# Keeps the save's present bytes as a state it had.
remember() { [[ ! -e $save ]] || cp "$save" "$states/$(sha256sum <"$save" | cut -c1-16)"; }
q() { "$qvu" "$@" --wait 0 >/dev/null 2>"$work/err" || fail "qvu $* exit $?: $(cat "$work/err")"; }

mkdir -p "$live/saves" "$live/state"
head -c 50000 /dev/urandom >"$save"
remember
args=()
case $case in
  set) args=(set "$save" 1 ore=9999) ;;
  import)
    printf '{"sites":[{"number":2,"energy":1234},{"number":5,"robots":77}]}' >"$work/doc.json"
    args=(import "$save" "$work/doc.json")
    ;;
  restore | restore_deleted)
    q set "$save" 1 ore=1
    remember
    if [[ $case == restore ]]; then
      # The save since grew: a restore makes it shorter again.
      head -c 90000 /dev/urandom >"$save"
      remember
    else
      rm "$save"
    fi
    args=(restore "$save")
    ;;
  prune)
    # Twenty backups kept: the next one prunes the oldest.
    for value in $(seq 1 20); do
      q set "$save" 1 "ore=$value"
      remember
    done
    args=(set "$save" 1 ore=9999)
    ;;
  *) fail "no such case" ;;
esac
# What the finished run leaves is a state too.
cp -a "$live/." "$template"
"$qvu" "${args[@]}" >/dev/null 2>"$work/err" || fail "the run itself: exit $?: $(cat "$work/err")"
remember
intended=$([[ -e $save ]] && sha256sum <"$save" | cut -c1-16)
old=$(cd "$template/saves" && [[ -e GAME.SAV ]] && sha256sum <GAME.SAV | cut -c1-16 || true)

reset() {
  rm -rf "$live"
  cp -a "$template" "$live"
}
reset
strace -f -qq -o "$work/trace" "$qvu" "${args[@]}" >/dev/null 2>&1 || fail "traced run failed"
# The calls, one name a line, from the first open of the save (or, for a
# deleted save, its first look-up) on.
calls=(openat close read pread64 write pwrite64 fsync fdatasync rename renameat2 link linkat
  unlink unlinkat mkdir mkdirat ftruncate flock newfstatat lseek copy_file_range fallocate
  getdents64 fcntl)
start=$(grep -n -m1 -F "\"$save\"" "$work/trace" | cut -d: -f1)
[[ -n $start ]] || fail "the save is never opened: $(head -c 2000 "$work/trace")"
pattern=$(IFS='|'; echo "${calls[*]}")
sed -E 's/^[0-9]+ +//' "$work/trace" | awk -v start="$start" -v pattern="^($pattern)\\\\(" '
  $0 ~ pattern { name = substr($0, 1, index($0, "(") - 1); count[name]++
                 if (NR >= start) print name, count[name] }' >"$work/kills"
total=$(wc -l <"$work/kills")
((total > 30)) || fail "only $total calls traced"

# The durable order of a backup in a trace of a clean set: a file of the
# store folder fsynced, then the folder, then the write of the record (an
# interrupted write the kill left is finished before, in its own bytes).
durable() {
  awk -v save="<$save>" '
    /^[0-9]+ +fsync\(/ && index($0, "/qvu/backups/") {
      path = $0; sub(/^[^<]*</, "", path); sub(/>.*$/, "", path)
      if (path ~ /\/qvu\/backups\/[^\/]+$/) { if (file) folder = NR }
      else if (path ~ /\/qvu\/backups\/[^\/]+\/[^\/]+$/) { file = NR; folder = 0 }
    }
    /^[0-9]+ +pwrite64\(/ && index($0, save) && / = 43778$/ { exit !(file && folder) }
    END { }' "$1"
}

is_state() { [[ -e $states/$1 ]]; }
runs=0 killed=0
while read -r name nth; do
  where="kill at $name #$nth"
  reset
  # In the background, so that the shell says nothing of the kill.
  strace -f -qq -o /dev/null -e trace="$name" -e inject="$name:signal=SIGKILL:when=$nth" \
    "$qvu" "${args[@]}" >/dev/null 2>&1 &
  wait $! 2>/dev/null && status=0 || status=$?
  runs=$((runs + 1))
  ((status != 128 + 9)) || killed=$((killed + 1))
  listed=$("$qvu" backups --json "$save" 2>/dev/null | sed -n 's/^ *"path": "\(.*\)",$/\1/p')
  old_listed=false
  while IFS= read -r backup; do
    [[ -n $backup ]] || continue
    sum=$(sha256sum <"$backup" | cut -c1-16)
    is_state "$sum" || fail "listed backup $backup holds no state the save had"
    [[ $sum != "$old" ]] || old_listed=true
  done <<<"$listed"
  if [[ -e $save ]]; then
    now=$(sha256sum <"$save" | cut -c1-16)
    if [[ $now != "$old" && $now != "$intended" ]] && ! $old_listed; then
      fail "the save is neither as it was nor as intended, and no copy of it is listed (exit $status)"
    fi
  elif [[ -n $old ]] && ! $old_listed; then
    fail "the save is gone and no copy of it is listed"
  fi
  # Afterwards the program works on whatever the kill left.
  [[ -e $save ]] || q restore "$save"
  strace -f -qq -y -o "$work/clean" -e trace=fsync,renameat2,pwrite64 \
    "$qvu" set "$save" 3 humans=4321 --wait 0 >/dev/null 2>"$work/err" ||
    fail "a clean set after the kill failed: $(cat "$work/err")"
  durable "$work/clean" || fail "the clean set's backup was not durable before its write: $(cat "$work/clean")"
done <"$work/kills"
where=end
# Every call listed is made again in each run: each run was killed.
((killed == runs)) || fail "killed in only $killed of $runs runs"
echo "ok: $case, killed at each of $runs calls"
