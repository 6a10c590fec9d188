#!/usr/bin/env bash
# Faults in the saved game's file steps, met by the program's own load and
# write-back (the probe), unchanged.
#   record_faults.sh PROBE CASE
# Exits 77 (skipped) when this machine cannot produce the fault.
probe=$1 case=$2

source "$(dirname "$0")/lib.sh"

# Runs the probe with the syscalls on the saved game tampered with.
inject() {
  # LeakSanitizer cannot stop the world inside a traced process.
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -qq -o /dev/null -P "$save" "$@"
}
# Runs the probe with the file size limited to $1 KiB, the limit's signal
# left at its default: the program must see the limit before it writes.
limited() {
  local blocks=$1
  shift
  (ulimit -f "$blocks" && "$@")
}
# case: how the probe runs | load or save | exit code | the file afterwards
#   (before: unchanged, saved: the record with the new value, any: not checked)
case $case in
  partial_write) needs strace; run=(inject -e inject=pwrite64:retval=37:when=1) mode=save want=0 file=saved ;;
  interrupted) needs strace; run=(inject -e inject=openat,pread64,pwrite64:error=EINTR:when=1) mode=save want=0 file=saved ;;
  # The record would cross the limit: nothing is written.
  short_write) run=(limited 8) mode=save want=101 file=before ;;
  write_eio) needs strace; run=(inject -e inject=pwrite64:error=EIO) mode=save want=160 file=before ;;
  # The record went to the page cache before fsync failed: what reaches the
  # disk is unknown, and the program says so instead of "saved". Only the
  # first fsync fails, as a kernel reports a lost write-back once: asking
  # again would wrongly succeed.
  fsync_eio) needs strace; run=(inject -e inject=fsync:error=EIO:when=1) mode=save want=160 file=any ;;
  read_eio) needs strace; run=(inject -e inject=pread64:error=EIO) mode=load want=161 file=before ;;
  read_only) needs setpriv; chmod a-w "$save"; run=(unprivileged) mode=save want=5 file=before ;;
  *) fail "no such case" ;;
esac

set +e
"${run[@]}" "$probe" "$mode" "$save" >"$work/out" 2>"$work/err"
got=$?
set -e
((got == want)) || fail "exit $got, expected $want; $(cat "$work/err")"
if ((want == 0)); then
  grep -qx saved "$work/out" || fail "no success reported"
else
  ! grep -q saved "$work/out" || fail "reported saved after error $got"
  grep -q "^Runtime error $(printf %03d "$want") at [0-9A-F]\{4\}:[0-9A-F]\{4\}\.$" "$work/err" ||
    fail "no run-time error report: $(cat "$work/err")"
fi
(($(stat -c %s "$save") == 50000)) || fail "the file's length changed"
[[ $file == any ]] || cmp -s "$save" "$work/$file" || fail "the file is not as expected ($file)"
echo "ok: $case"
