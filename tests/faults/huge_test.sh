#!/usr/bin/env bash
# A save far larger than its record, on the real program:
#   huge_test.sh QVU CASE [no-holes]
# sparse: a 2 GB save that is mostly a hole. `set` backs it up and
#   `restore` brings it back with memory as on a normal save (peak RSS
#   within 1 MiB of it), and the backup takes no more of the disk than the
#   save does. Skipped where the file system keeps no holes, or the build
#   (no-holes: the portable one) copies them as data.
# memory_limit: under `ulimit -v` room enough to start but not to read a
#   large document, `import` ends with error 8 ("not enough memory"),
#   nothing written.
# Not in the sanitizer build, whose shadow memory needs no limit and more
# room than these measure.
set -euo pipefail
qvu=$1 case=$2 holes=${3:-}
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL ($case): $*"; exit 1; }
[[ -x /usr/bin/time ]] || skip "no /usr/bin/time"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_STATE_HOME=$work/state
"$qvu" samples "$work/samples" >/dev/null
small=$work/samples/ALPHA.SAV
save=$work/HUGE.SAV

# Peak resident memory of one run in KiB; the run must succeed.
peak() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>"$work/err" || fail "$* exit $?: $(cat "$work/err")"
  cat "$work/peak"
}
blocks() { stat -c %b "$1"; }

case $case in
  sparse)
    [[ $holes != no-holes ]] || skip "this build copies holes as data (it has no SEEK_DATA nor hole punch)"
    cp "$small" "$save"
    truncate -s 2G "$save"
    # Some data far out, between holes.
    head -c 100000 /dev/urandom | dd of="$save" bs=1M seek=1024 conv=notrunc status=none
    (($(blocks "$save") * 512 < 16 * 1024 * 1024)) || skip "no holes on this file system"
    cp "$save" "$work/before"
    normal=$(peak "$qvu" set "$small" 1 ore=5)
    huge=$(peak "$qvu" set "$save" 1 ore=5)
    echo "peak RSS: normal save $normal KiB, 2 GB save $huge KiB"
    ((huge <= normal + 1024)) || fail "set on the 2 GB save took $huge KiB, a normal one $normal KiB"
    backup=$(find "$XDG_STATE_HOME" -name 'HUGE.SAV.*.bak')
    cmp -s "$backup" "$work/before" || fail "the backup is not the save as it was"
    (($(blocks "$backup") <= $(blocks "$work/before"))) ||
      fail "the backup takes $(blocks "$backup") blocks, the save $(blocks "$work/before")"
    restored=$(peak "$qvu" restore "$save")
    ((restored <= normal + 1024)) || fail "restore took $restored KiB"
    cmp -s "$save" "$work/before" || fail "not restored"
    (($(blocks "$save") <= $(blocks "$work/before") + 8)) || fail "the restored save lost its holes"
    ;;
  memory_limit)
    # The least address space the program starts and reads a save in, found
    # here (it depends on the libraries), and a little more.
    runs() { (ulimit -v "$1" && exec "$qvu" sites "$small") >/dev/null 2>&1; }
    limit=4000
    until { runs "$limit" && runs "$limit"; } 2>/dev/null; do
      limit=$((limit + 250))
      ((limit < 200000)) || skip "the program does not start under any limit tried"
    done
    limit=$((limit + 1000))
    # A document of 1 MB (a whole export, blank-padded) needs more than that.
    "$qvu" export "$small" >"$work/doc"
    head -c 1000000 /dev/zero | tr '\0' ' ' >>"$work/doc"
    cp "$small" "$work/before"
    status=0
    (ulimit -v "$limit" && exec "$qvu" import "$small" "$work/doc") >/dev/null 2>"$work/err" || status=$?
    ((status == 8)) || fail "import under ulimit -v $limit: exit $status: $(cat "$work/err")"
    [[ $(cat "$work/err") == "qvu: not enough memory (error 8)" ]] || fail "$(cat "$work/err")"
    cmp -s "$small" "$work/before" || fail "written under the limit"
    ;;
  *) fail "no such case" ;;
esac
echo "ok: $case"
