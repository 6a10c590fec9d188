#!/usr/bin/env bash
# The write-back's backup under faults and beside other programs, through
# the probe that runs the program's own load and write-back.
#   backup_faults.sh PROBE CASE
# Exits 77 (skipped) when this machine cannot produce the case.
probe=$1 case=$2
# The tmpfs of full_store is mounted in a mount namespace of the test's own,
# so that a run that dies midway leaves nothing mounted.
if [[ $case == full_store && $EUID == 0 && -z ${QVU_OWN_MOUNTS:-} ]] &&
  unshare -m --propagation private true 2>/dev/null; then
  QVU_OWN_MOUNTS=1 exec unshare -m --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

# Runs the probe in MODE, and checks what it printed and the file it left.
expect() {
  local mode=$1 file=$2
  shift 2
  set +e
  "${run[@]}" "$probe" "$mode" "$save" >"$work/out" 2>"$work/err"
  local got=$?
  set -e
  ((got == 0)) || fail "exit $got: $(cat "$work/err")"
  local line
  for line in "$@"; do
    grep -qxF -- "$line" "$work/out" || fail "no \"$line\" in: $(cat "$work/out")"
  done
  cmp -s "$save" "$work/$file" || fail "the file is not as expected ($file)"
}

backups() { find "$XDG_STATE_HOME" -name '*.bak' 2>/dev/null | wc -l; }

run=()
case $case in
  # The backup is complete on the disk before it has its name, then its
  # folder, all before the first byte of the save is written.
  order)
    needs strace
    # LeakSanitizer cannot stop the world inside a traced process.
    ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
      strace -f -qq -y -o "$work/trace" \
      -e trace=fsync,fdatasync,pwrite64,write,ftruncate,rename,renameat2,link,linkat \
      "$probe" save "$save" >"$work/out" 2>"$work/err" || fail "exit $?: $(cat "$work/err")"
    cmp -s "$save" "$work/saved" || fail "not saved"
    backup=$(find "$XDG_STATE_HOME" -name '*.bak')
    [[ -n $backup ]] || fail "no backup"
    cmp -s "$backup" "$work/before" || fail "the backup is not the file as it was"
    folder=$(dirname "$backup")
    # The line number of the first line after line AFTER that matches the
    # pattern, in the trace (strace -y prints a descriptor as N<path>).
    first_line() {
      awk -v pattern="$1" -v after="$2" 'NR > after && $0 ~ pattern { print NR; exit }' "$work/trace"
    }
    quoted() { printf '%s' "$1" | sed 's/[][\\.^$*+?(){}|/]/\\&/g'; }
    synced=$(first_line "fsync\\([0-9]+<$(quoted "$folder")/\\.tmp\\." 0)
    # Named by renameat2, or by a link where the build has no renameat2:
    # by its whole path, or by its name in the folder's descriptor.
    named=$(first_line "(renameat2|linkat)\\(.*(\"$(quoted "$backup")\"|<$(quoted "$folder")>, \"$(quoted "${backup##*/}")\")" "${synced:-0}")
    folder_synced=$(first_line "fsync\\([0-9]+<$(quoted "$folder")>" "${named:-0}")
    first_write=$(first_line "(pwrite64|write|ftruncate)\\([0-9]+<$(quoted "$save")>" 0)
    [[ -n $synced && -n $named && -n $folder_synced && -n $first_write ]] ||
      fail "steps missing (copy fsync '$synced', named '$named', folder fsync '$folder_synced', write '$first_write'): $(cat "$work/trace")"
    ((synced < named && named < folder_synced && folder_synced < first_write)) ||
      fail "order: copy fsync at $synced, named at $named, folder fsync at $folder_synced, first write at $first_write"
    ;;
  # A folder of the store that an ordinary user cannot write into.
  read_only_store)
    needs setpriv
    mkdir -p "$XDG_STATE_HOME" && chmod 555 "$XDG_STATE_HOME"
    chmod 666 "$save"
    run=(unprivileged)
    expect keep before "asked: no backup (access denied)" kept
    expect save saved "asked: no backup (access denied)" saved
    ;;
  # A store on a full disk: a tmpfs of 64 KiB, filled up.
  full_store)
    mkdir -p "$XDG_STATE_HOME"
    if [[ ${QVU_OWN_MOUNTS:-} ]] && mount -t tmpfs -o size=64k,mode=700 tmpfs "$XDG_STATE_HOME" 2>/dev/null; then
      mounted=$XDG_STATE_HOME
    else
      skip "cannot mount a tmpfs here (needs root and a mount namespace of its own)"
    fi
    head -c 1M /dev/zero >"$XDG_STATE_HOME/filler" 2>/dev/null || true
    expect keep before "asked: no backup (disk full)" kept
    expect save saved "asked: no backup (disk full)" saved
    ;;
  # Another program holds the lock for a moment and writes the save in it:
  # the probe waits, then loads and writes the newer save, and nothing of
  # either write is lost.
  lock_held)
    command -v flock >/dev/null || skip "no flock"
    flock "$save" sh -c '
      : >"$1/held"
      printf "\021\042" | dd of="$2" bs=1 seek=9116 conv=notrunc status=none
      sleep 1
      : >"$1/released"' sh "$work" "$save" &
    holder=$!
    tries=200
    until [[ -e $work/held ]] || ((tries-- == 0)); do sleep 0.05; done
    [[ -e $work/held ]] || fail "the lock holder did not start"
    for file in before saved; do
      printf '\021\042' | dd of="$work/$file" bs=1 seek=9116 conv=notrunc status=none
    done
    expect save saved saved
    [[ -e $work/released ]] || fail "the probe did not wait for the lock"
    wait "$holder"
    (($(backups) == 1)) || fail "expected one backup, found $(backups)"
    cmp -s "$(find "$XDG_STATE_HOME" -name '*.bak')" "$work/before" ||
      fail "the backup is not the save the other program wrote"
    ;;
  *) fail "no such case" ;;
esac
(($(stat -c %s "$save") == 50000)) || fail "the file's length changed"
echo "ok: $case"
