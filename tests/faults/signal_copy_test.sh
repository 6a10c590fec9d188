#!/usr/bin/env bash
# A signal that ends a `set` while it copies the save into the backup
# store, delivered by strace as the copy's first read or kernel copy of the
# save begins: the program dies of the signal, the save is as it was, and
# no temporary is left in the store.
#   signal_copy_test.sh QVU SIGNAL   (TERM, HUP or INT: Ctrl-C, the verbs' Ctrl-Break)
qvu=$1 case=$2
source "$(dirname "$0")/lib.sh"
needs strace

status=0
# The first read of the save is the record's, under the lock; the copy
# comes next, by the kernel's copy or by reads.
strace -f -qq -o "$work/trace" -P "$save" \
  -e trace=copy_file_range,pread64 \
  -e inject=copy_file_range:signal="SIG$case":when=1 \
  -e inject=pread64:signal="SIG$case":when=2 \
  "$qvu" set "$save" 1 ore=9999 >"$work/out" 2>"$work/err" || status=$?
grep -q -- "--- SIG$case " "$work/trace" || fail "no SIG$case was delivered: $(cat "$work/trace")"
if ((status == 0)) && [[ $case == INT ]]; then
  skip "SIGINT is ignored where the test was started (a background job)"
fi
declare -A codes=([TERM]=143 [HUP]=129 [INT]=130)
((status == codes[$case])) || fail "exit $status, not ${codes[$case]}: $(cat "$work/err")"
cmp -s "$save" "$work/before" || fail "the save was written"
[[ -d $XDG_STATE_HOME/qvu/backups ]] || fail "the store was never reached"
left=$(find "$XDG_STATE_HOME" -name '.tmp.*')
[[ -z $left ]] || fail "temporaries left: $left"
echo "ok: $case"
