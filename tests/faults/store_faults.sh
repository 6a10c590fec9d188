#!/usr/bin/env bash
# The backup store where a power cut, a clock or a file system can catch it
# out, one case a run:
#   store_faults.sh QVU CASE
#   restore_keeps_target  restoring the oldest of 20 backups keeps it listed
#   full_disk_restore     a restore that does not fit leaves the save whole
#   clock_ahead           a clock 11 minutes ahead leaves another's copy be
#   no_rename_no_link     backups where neither renameat2 nor link works
#   state_parent_flushed  a state folder made by a run that was killed is
#                         flushed into its parent by the next run
#   store_swapped         the store's qvu/ swapped for a symlink while a set
#                         runs: the backup still lands in the store
#   store_swapped_prune   the same before the prune that follows: the store
#                         is pruned, and nothing goes from the other folder
#   store_swapped_listing the same while `backups` runs: it lists the store
#   interrupted_save      a set killed as it writes the save: the next
#                         reading verb finishes it and says so; on a
#                         read-only disk it says that it waits
#   restored_folder_flushed  a restore flushes the save's folder, even when
#                         the save already is as restored
# Exits 77 (skipped) where the case needs what is missing (strace, root,
# faketime).
set -euo pipefail
qvu=$1 case=$2

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL ($case): $*"
  exit 1
}

work=$(mktemp -d)
holder= mounted=
cleanup() {
  if [[ -n $holder ]]; then
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
  fi
  [[ -z $mounted ]] || umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_STATE_HOME=$work/state
# LeakSanitizer cannot stop the world inside a traced process.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$work/saves" "$HOME"
save=$work/saves/GAME.SAV
head -c 50000 /dev/urandom >"$save"

q() { "$qvu" "$@" --wait 0 >"$work/out" 2>"$work/err" || fail "qvu $* exit $?: $(cat "$work/err")"; }
listed() { "$qvu" backups --json "$save" | sed -n 's/^ *"name": "\(.*\)",$/\1/p'; }
paths() { "$qvu" backups --json "$save" | sed -n 's/^ *"path": "\(.*\)",$/\1/p'; }
needs_strace() {
  command -v strace >/dev/null || skip "no strace"
  strace -qq -o /dev/null -e inject=getpid:error=EPERM true 2>/dev/null ||
    skip "strace cannot inject here (ptrace not permitted?)"
}
# Whether the trace holds an fsync of the folder.
flushed() { grep -qE "^([0-9]+ +)?fsync\([0-9]+<$1>\)" "$work/trace"; }
# The calls of $work/trace, without their pids. (Under pipefail, a pipe
# is read to its end, never by head or grep -m, whose early exit would
# fail the writer with SIGPIPE when the trace is long.)
calls() { sed -E 's/^[0-9]+ +//' "$work/trace"; }
# Runs qvu with the arguments stopped once the call on line $1 of the
# trace of a run like it is made (its nth of that kind): $holder the
# tracer, $pid the stopped qvu, its output in $work/stopped-out.
stopped_at() {
  local line=$1 name nth
  shift
  name=$(calls | sed -n "${line}p" | sed 's/(.*//')
  nth=$(calls | sed -n "1,${line}p" | grep -c "^$name(")
  strace -f -qq -o "$work/stopped" -e trace="$name" -e inject="$name:signal=SIGSTOP:when=$nth" \
    "$qvu" "$@" >"$work/stopped-out" 2>"$work/err" &
  holder=$!
  for _ in $(seq 200); do
    grep -q 'stopped by SIGSTOP' "$work/stopped" 2>/dev/null && break
    sleep 0.05
  done
  grep -q 'stopped by SIGSTOP' "$work/stopped" || fail "qvu $* never stopped"
  pid=$(grep -m1 'stopped by SIGSTOP' "$work/stopped" | cut -d' ' -f1)
}
# qvu/ becomes a symlink to a folder like it that holds one backup more,
# the oldest, as another user with write access above it could do; then
# the stopped qvu goes on to its end, which must be a success.
swap_and_go_on() {
  mv "$XDG_STATE_HOME/qvu" "$XDG_STATE_HOME/qvu.real"
  cp -a "$XDG_STATE_HOME/qvu.real" "$work/elsewhere"
  other=$(find "$work/elsewhere" -name saves-folder -printf '%h\n')
  cp "$(find "$other" -name '*.bak' | head -1)" "$other/GAME.SAV.20000101T000000Z.bak"
  ln -s "$work/elsewhere" "$XDG_STATE_HOME/qvu"
  kill -CONT "$pid"
  local status=0
  wait "$holder" || status=$?
  holder=
  ((status == 0)) || fail "the stopped qvu failed ($status): $(cat "$work/err")"
}
# The line of the call made just before the open of the folder that the
# first (1) or the last ($) listing of the trace reads.
before_listing() {
  local read opened
  read=$(calls | grep -n '^getdents' | sed -n "$1p" | cut -d: -f1)
  [[ -n $read ]] || fail "no call reads a folder"
  opened=$(calls | sed -n "1,${read}p" | grep -n '^openat(' | tail -1 | cut -d: -f1)
  echo $((opened - 1))
}

case $case in
  restore_keeps_target)
    for value in $(seq 1 20); do q set "$save" 1 "ore=$value"; done
    oldest=$(listed | tail -1)
    cp "$(paths | tail -1)" "$work/oldest"
    q restore "$save" "$oldest"
    cmp -s "$save" "$work/oldest" || fail "the save is not the backup restored"
    listed | grep -qxF "$oldest" || fail "the backup restored ($oldest) is gone from the store"
    count=$(listed | wc -l)
    ((count == 21)) || fail "$count backups kept, not the newest 20 and the one restored"
    ;;
  full_disk_restore)
    ((EUID == 0)) || skip "needs root (a small file system)"
    unshare -m true 2>/dev/null || skip "no mount namespaces"
    # The save alone on a small file system, the store elsewhere.
    if [[ ${STORE_FAULTS_NAMESPACE:-} != yes ]]; then
      trap - EXIT
      rm -rf "$work"
      exec unshare -m --propagation private env STORE_FAULTS_NAMESPACE=yes bash "$0" "$@"
    fi
    mkdir "$work/small"
    mount -t tmpfs -o size=256k tmpfs "$work/small"
    mounted=$work/small
    save=$work/small/GAME.SAV
    head -c 200000 /dev/urandom >"$save"
    q set "$save" 1 ore=1
    # Now the save is small, and the disk nearly full.
    head -c 43778 /dev/urandom >"$save"
    cp "$save" "$work/before"
    head -c 100000 /dev/zero >"$work/small/filler" 2>/dev/null || true
    status=0
    "$qvu" restore "$save" --wait 0 >/dev/null 2>"$work/err" || status=$?
    ((status != 0)) || fail "the restore fitted: the test's disk is too large"
    cmp -s "$save" "$work/before" || fail "a restore that failed ($status) tore the save"
    ;;
  clock_ahead)
    command -v faketime >/dev/null || skip "no faketime"
    # faketime's preload would come before the sanitizers' runtime.
    [[ $(ldd "$qvu" 2>/dev/null) != *libasan* ]] || skip "faketime cannot preload into a sanitized build"
    command -v flock >/dev/null || skip "no flock"
    q set "$save" 1 ore=1
    folder=$(dirname "$(paths | head -1)")
    # Another qvu's copy in progress: just made, and locked while written.
    copy=$folder/.tmp.GAME.SAV.inprogress
    head -c 1000 /dev/urandom >"$copy"
    # The lock on a descriptor of the process itself, which becomes sleep:
    # killing it lets go.
    (
      exec 9<"$copy"
      flock -x 9
      exec sleep 60
    ) &
    holder=$!
    for _ in $(seq 100); do
      flock -n -x "$copy" true 2>/dev/null || break
      sleep 0.05
    done
    faketime -f '+11m' "$qvu" set "$save" 1 ore=2 --wait 0 >/dev/null 2>"$work/err" ||
      fail "a set with the clock ahead failed: $(cat "$work/err")"
    [[ -e $copy ]] || fail "a qvu whose clock is ahead removed a copy in progress"
    # An unlocked one is left over from a program that ended: it goes.
    kill "$holder"
    wait "$holder" 2>/dev/null || true
    holder=
    q set "$save" 1 ore=3
    [[ ! -e $copy ]] || fail "a temporary nobody holds was kept"
    ;;
  no_rename_no_link)
    needs_strace
    # As on FAT through FUSE: neither a no-replace rename nor a link.
    status=0
    strace -f -qq -o /dev/null -e trace=renameat2,linkat,link \
      -e inject=renameat2:error=EINVAL -e inject=linkat,link:error=EPERM \
      "$qvu" set "$save" 1 ore=9999 --wait 0 >/dev/null 2>"$work/err" || status=$?
    ((status == 0)) || fail "no backup without renameat2 and link: exit $status: $(cat "$work/err")"
    [[ $(listed | wc -l) == 1 ]] || fail "the backup is not listed"
    q set "$save" 1 ore=1234
    [[ $(listed | wc -l) == 2 ]] || fail "a second backup in the same way is not listed"
    ;;
  state_parent_flushed)
    needs_strace
    # The state folder as a run killed right after making it left it.
    export XDG_STATE_HOME=$work/top/state
    mkdir -p "$XDG_STATE_HOME"
    strace -f -qq -y -o "$work/trace" -e trace=fsync \
      "$qvu" set "$save" 1 ore=9999 --wait 0 >/dev/null 2>"$work/err" ||
      fail "set: $(cat "$work/err")"
    flushed "$work/top" || fail "the folder above the state folder was never flushed"
    ;;
  store_swapped)
    needs_strace
    q set "$save" 1 ore=1
    # Stopped once it has made the backup's copy, after it has checked the
    # store's folders.
    strace -f -qq -o "$work/trace" "$qvu" set "$save" 1 ore=2 --wait 0 >/dev/null 2>&1 ||
      fail "the traced set failed"
    first=$(calls | grep -n -F '.tmp.' | sed -n 1p | cut -d: -f1)
    [[ -n $first ]] || fail "no call makes a temporary"
    before=$(find "$XDG_STATE_HOME/qvu" -name '*.bak' | wc -l)
    stopped_at "$first" set "$save" 1 ore=3 --wait 0
    swap_and_go_on
    [[ $(find "$work/elsewhere" -name '*.bak' | wc -l) == $((before + 1)) ]] ||
      fail "the backup went through the symlink, into another folder"
    [[ $(find "$XDG_STATE_HOME/qvu.real" -name '*.bak' | wc -l) == $((before + 1)) ]] ||
      fail "the backup is not in the store"
    ;;
  store_swapped_prune)
    needs_strace
    for value in $(seq 1 "$((20 + 1))"); do q set "$save" 1 "ore=$value"; done
    strace -f -qq -o "$work/trace" "$qvu" set "$save" 1 ore=100 --wait 0 >/dev/null 2>&1 ||
      fail "the traced set failed"
    stopped_at "$(before_listing '$')" set "$save" 1 ore=101 --wait 0
    swap_and_go_on
    [[ -n $(find "$work/elsewhere" -name '*.20000101T000000Z.bak') ]] ||
      fail "the prune removed a backup from another folder"
    [[ $(find "$XDG_STATE_HOME/qvu.real" -name '*.bak' | wc -l) == 20 ]] ||
      fail "the store was not pruned to the newest 20"
    ;;
  store_swapped_listing)
    needs_strace
    q set "$save" 1 ore=1
    q set "$save" 1 ore=2
    "$qvu" backups "$save" >"$work/listed"
    strace -f -qq -o "$work/trace" "$qvu" backups "$save" >/dev/null 2>&1 ||
      fail "the traced listing failed"
    stopped_at "$(before_listing 1)" backups "$save"
    swap_and_go_on
    cmp -s "$work/stopped-out" "$work/listed" ||
      fail "the listing went through the symlink: $(diff "$work/listed" "$work/stopped-out")"
    ;;
  interrupted_save)
    needs_strace
    ((EUID == 0)) || skip "needs root (a read-only bind mount)"
    if [[ ${STORE_FAULTS_NAMESPACE:-} != yes ]]; then
      unshare -m true 2>/dev/null || skip "no mount namespaces"
      trap - EXIT
      rm -rf "$work"
      exec unshare -m --propagation private env STORE_FAULTS_NAMESPACE=yes bash "$0" "$@"
    fi
    q set "$save" 1 ore=1
    cp "$save" "$work/before"
    cp -a "$XDG_STATE_HOME" "$work/state-before"
    run=(set "$save" all ore=9999 --wait 0)
    strace -f -qq -y -o "$work/trace" -e trace=pwrite64 "$qvu" "${run[@]}" >/dev/null 2>&1 ||
      fail "the traced set failed"
    cp "$save" "$work/intended"
    # The killed run meets the save and the store as the traced one did, so
    # that it makes the same writes (a build that copies with pwrite makes
    # none when the newest backup already holds the save).
    cp "$work/before" "$save"
    rm -rf "$XDG_STATE_HOME"
    cp -a "$work/state-before" "$XDG_STATE_HOME"
    # Killed at its first write of the save, once the intent is durable.
    nth=$(grep -E '^([0-9]+ +)?pwrite64\(' "$work/trace" | grep -n -F "<$save>" | sed -n 1p | cut -d: -f1)
    [[ -n $nth ]] || fail "the set never writes the save"
    strace -f -qq -o /dev/null -e trace=pwrite64 -e inject="pwrite64:signal=SIGKILL:when=$nth" \
      "$qvu" "${run[@]}" >/dev/null 2>&1 &
    # In the background, so that the shell says nothing of the kill.
    ! wait $! 2>/dev/null || fail "the set was not killed"
    cmp -s "$save" "$work/before" || fail "the killed set wrote the save"
    # A disk that cannot be written: it waits, and the save is as it was.
    mount --bind "$work/saves" "$work/saves"
    mounted=$work/saves
    mount -o remount,bind,ro "$work/saves"
    q sites "$save"
    grep -qF "qvu: $save: an interrupted save waits to be finished" "$work/err" ||
      fail "a read-only disk said nothing of the save that waits: $(cat "$work/err")"
    umount "$work/saves"
    mounted=
    q sites "$save"
    grep -qxF "qvu: $save: finished an interrupted save" "$work/err" ||
      fail "the reading verb did not say that it finished the save: $(cat "$work/err")"
    cmp -s "$save" "$work/intended" || fail "the interrupted save is not as intended"
    q sites "$save"
    [[ ! -s $work/err ]] || fail "said again: $(cat "$work/err")"
    ;;
  restored_folder_flushed)
    needs_strace
    q set "$save" 1 ore=1
    rm "$save"
    # A restore of the deleted save, killed after it named the file: the
    # next restore finds the save as restored.
    q restore "$save"
    strace -f -qq -y -o "$work/trace" -e trace=fsync \
      "$qvu" restore "$save" --wait 0 >/dev/null 2>"$work/err" || fail "restore: $(cat "$work/err")"
    flushed "$work/saves" || fail "the restore did not flush the save's folder"
    ;;
  *) fail "no such case" ;;
esac
echo "ok: $case"
