#!/usr/bin/env bash
# A power cut at every point of a write-back, on a real file system:
#   powercut_test.sh QVU BLOCKLOG PROBE FS CASE [SECONDS [FAULTY]]
#     FS: ext4 or xfs; CASE: set, import, restore, restore_deleted, prune,
#     screens (the screens' load and write-back, headless, through PROBE);
#     restore_oldest restores the oldest of 20 backups, which the backup of
#     what it replaces must not prune;
#     SECONDS: the time budget of the replay (default 40);
#     FAULTY: a qvu-cli built with a flush left out, whose run is the one
#     recorded (the states are checked with QVU as ever): then the test
#     passes only when it finds a faulty state, to show that it can.
# The file system is made on a loop device whose backing file BLOCKLOG
# serves through FUSE, logging every write and flush that reaches it. One
# run of the case is recorded; then every crash state the log allows (see
# blocklog.cpp) is laid over the image, mounted, and checked with the real
# program: once the next qvu has opened the save, it is as it was or as
# intended (or, for a save being made, missing); every backup listed holds
# a state the save had; and a following `set` succeeds. States are tried
# until the budget is spent, flushes first. Runs as root in a mount
# namespace of its own; exits 77 (skipped) where FUSE, loop devices or the
# file system's tools are missing.
set -euo pipefail
qvu=$1 blocklog=$2 probe=$3 fs=$4 case=$5 budget=${6:-40} faulty=${7:-}

skip() {
  echo "SKIP: $*"
  exit 77
}
where=setup
fail() {
  echo "FAIL ($fs $case, $where): $*"
  exit 1
}

[[ -x $blocklog ]] || skip "no qvu_blocklog: libfuse3-dev was missing at the build"
((EUID == 0)) || skip "needs root (loop devices, mounts)"
[[ -c /dev/fuse ]] || skip "no /dev/fuse"
[[ -e /dev/loop-control ]] || skip "no loop devices (/dev/loop-control)"
for tool in losetup fusermount3 unshare "mkfs.$fs"; do
  command -v "$tool" >/dev/null || skip "no $tool"
done
grep -qw "$fs" /proc/filesystems || modprobe "$fs" 2>/dev/null || skip "no $fs in this kernel"

# Mounts of our own, gone with the namespace whatever happens.
if [[ ${POWERCUT_NAMESPACE:-} != yes ]]; then
  unshare -m --propagation private true 2>/dev/null || skip "no mount namespaces (unshare -m)"
  exec unshare -m --propagation private env POWERCUT_NAMESPACE=yes bash "$0" "$@"
fi

work=$(mktemp -d)
mnt=$work/mnt fuse=$work/fuse states=$work/states
mkdir -p "$mnt" "$fuse" "$states"
device= served= fuse_pid=
detach() {
  if mountpoint -q "$mnt"; then umount "$mnt" || umount -l "$mnt" || true; fi
  if [[ -n $device ]]; then
    losetup -d "$device" 2>/dev/null || true
    device=
  fi
  if [[ -n $served ]]; then
    fusermount3 -u "$fuse" 2>/dev/null || umount -l "$fuse" 2>/dev/null || true
    served=
  fi
  if [[ -n $fuse_pid ]]; then
    kill "$fuse_pid" 2>/dev/null || true
    wait "$fuse_pid" 2>/dev/null || true
    fuse_pid=
  fi
}
cleanup() {
  detach
  rm -rf "$work"
}
trap cleanup EXIT

case $fs in
  ext4)
    truncate -s 64M "$work/base"
    mkfs.ext4 -q -F -b 4096 -E lazy_itable_init=0,lazy_journal_init=0,nodiscard "$work/base"
    ;;
  xfs)
    truncate -s 300M "$work/base"
    mkfs.xfs -q -f -K "$work/base"
    ;;
  *) fail "no such file system" ;;
esac

# Attaches a loop device to FILE and mounts it.
attach() {
  device=$(losetup -f --show "$1") || fail "losetup: no free loop device"
  mount -t "$fs" "$device" "$mnt" || fail "the image does not mount"
}
# Serves the base image through FUSE (with the arguments given) and
# mounts the file system on it.
serve() {
  "$blocklog" serve "$fuse" "$work/base" "$@" 2>"$work/fuse.err" &
  fuse_pid=$!
  served=yes
  for _ in $(seq 200); do
    [[ -e $fuse/disk ]] && break
    kill -0 "$fuse_pid" 2>/dev/null || fail "the FUSE disk ended: $(cat "$work/fuse.err")"
    sleep 0.01
  done
  [[ -e $fuse/disk ]] || fail "the FUSE disk never came"
  attach "$fuse/disk"
}

export HOME=$mnt/home XDG_STATE_HOME=$mnt/state
save=$mnt/saves/GAME.SAV
# Keeps the save's present bytes as a state it had.
remember() { [[ ! -e $save ]] || cp "$save" "$states/$(sha256sum <"$save" | cut -c1-16)"; }
hash_of() { sha256sum <"$1" | cut -c1-16; }
q() { "$qvu" "$@" --wait 0 >/dev/null 2>"$work/err" || fail "qvu $* exit $?: $(cat "$work/err")"; }

# The files before the recorded run, made on the image directly.
attach "$work/base"
mkdir -p "$mnt/saves" "$mnt/state" "$mnt/home"
head -c 50000 /dev/urandom >"$save"
printf '\0\0' | dd of="$save" bs=1 seek=9112 conv=notrunc status=none
remember
run=()
case $case in
  # Every site: a change in every block of the record, which can tear.
  set) run=("$qvu" set "$save" all ore=9999 humans=1234) ;;
  screens) run=("$probe" save "$save") ;;
  import)
    printf '{"sites":[{"number":2,"energy":1234},{"number":45,"robots":77}]}' >"$work/doc.json"
    run=("$qvu" import "$save" "$work/doc.json")
    ;;
  restore_oldest)
    for value in $(seq 1 20); do
      q set "$save" 1 "ore=$value"
      remember
    done
    oldest=$("$qvu" backups --json "$save" | sed -n 's/^ *"name": "\(.*\)",$/\1/p' | tail -1)
    [[ -n $oldest ]] || fail "no backups listed"
    # Other bytes in every block, so that a torn copy shows.
    head -c 50000 /dev/urandom >"$save"
    remember
    run=("$qvu" restore "$save" "$oldest")
    ;;
  restore | restore_deleted)
    q set "$save" 1 ore=1
    remember
    if [[ $case == restore ]]; then
      # The save since grew: the restore makes it shorter again.
      head -c 90000 /dev/urandom >"$save"
      remember
    else
      rm "$save"
    fi
    run=("$qvu" restore "$save")
    ;;
  prune)
    # Twenty backups kept: the next one prunes the oldest.
    for value in $(seq 1 20); do
      q set "$save" 1 "ore=$value"
      remember
    done
    run=("$qvu" set "$save" 1 ore=9999)
    ;;
  *) fail "no such case" ;;
esac
old=$([[ -e $save ]] && hash_of "$save" || true)
detach
[[ -z $faulty || ${run[0]} != "$qvu" ]] || run[0]=$faulty

# The recorded run.
where=recording
serve --log "$work/log"
"${run[@]}" >/dev/null 2>"$work/err" || fail "the run itself: exit $?: $(cat "$work/err")"
remember
intended=$([[ -e $save ]] && hash_of "$save" || true)
detach
"$blocklog" states "$work/log" "$work/base" --seed 1 >"$work/cuts"
total=$(wc -l <"$work/cuts")

is_state() { [[ -e $states/$1 ]]; }
# Checks the state mounted now; a fault found is said in $problem.
check() {
  problem=
  # The next qvu to open the save.
  local opened=0
  if [[ $case == screens ]]; then
    "$probe" load "$save" >/dev/null 2>"$work/err" || opened=$?
  else
    "$qvu" sites "$save" --wait 0 >/dev/null 2>"$work/err" || opened=$?
  fi
  if [[ -e $save ]]; then
    if ((opened != 0)); then
      problem="opening the save: exit $opened: $(cat "$work/err")"
      return
    fi
    local now
    now=$(hash_of "$save")
    if [[ $now != "$old" && $now != "$intended" ]]; then
      problem="the save is neither as it was nor as intended once opened again"
      return
    fi
  elif [[ -n $old ]]; then
    problem="the save is gone"
    return
  fi
  local listed backup
  listed=$("$qvu" backups --json "$save" 2>/dev/null | sed -n 's/^ *"path": "\(.*\)",$/\1/p')
  while IFS= read -r backup; do
    [[ -n $backup ]] || continue
    if ! is_state "$(hash_of "$backup")"; then
      problem="listed backup ${backup##*/} holds no state the save had"
      return
    fi
  done <<<"$listed"
  # Afterwards the program works on whatever the cut left.
  if [[ ! -e $save ]] && ! "$qvu" restore "$save" --wait 0 >/dev/null 2>"$work/err"; then
    problem="a restore of the missing save failed: $(cat "$work/err")"
  elif ! "$qvu" set "$save" 3 humans=4321 --wait 0 >/dev/null 2>"$work/err"; then
    problem="a following set failed: $(cat "$work/err")"
  fi
}

# Every state is checked (within the budget), the faults counted.
start=$SECONDS checked=0 faults=0
while read -r cut; do
  ((SECONDS - start < budget)) || break
  where="state \"$cut\" of $total"
  serve --state "$work/log" "$cut"
  check
  detach
  checked=$((checked + 1))
  if [[ -n $problem ]]; then
    faults=$((faults + 1))
    ((faults > 5)) || echo "$where: $problem"
  fi
done <"$work/cuts"
where=end
((checked > 0)) || fail "no state checked"
if [[ -n $faulty ]]; then
  ((faults > 0)) || fail "no faulty state found with a flush left out, in $checked (of $total)"
  echo "ok: $fs $case with a flush left out, $faults of $checked crash states faulty"
  exit 0
fi
((faults == 0)) || fail "$faults of $checked crash states checked are faulty (of $total)"
echo "ok: $fs $case, $checked of $total crash states checked"
