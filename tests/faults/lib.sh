# Shared by the fault tests of the saved game's file steps. Set probe and
# case, then source it: it gives a scratch folder $work (removed on exit)
# with the save $work/GAME.SAV of 50,000 random bytes whose site 1 Ore is 0,
# the file as it was ($work/before) and as the probe's save leaves it
# ($work/saved), a scratch home and backup store, and ways to run the probe.
set -euo pipefail

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL ($case): $*"; exit 1; }

work=$(mktemp -d)
mounted=
fault_cleanup() {
  [[ -z $mounted ]] || umount "$mounted" 2>/dev/null || true
  chmod -R u+rwx "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap fault_cleanup EXIT
# The write-back's backups go to a scratch store.
export HOME=$work/home XDG_STATE_HOME=$work/state
save=$work/GAME.SAV
head -c 50000 /dev/urandom >"$save"
# Site 1's Ore, which a save sets to 9999 (0F 27), starts at 0.
printf '\0\0' | dd of="$save" bs=1 seek=9112 conv=notrunc status=none
cp "$save" "$work/before"
cp "$save" "$work/saved"
printf '\x0f\x27' | dd of="$work/saved" bs=1 seek=9112 conv=notrunc status=none

needs() {
  case $1 in
    strace)
      command -v strace >/dev/null || skip "no strace"
      strace -qq -o /dev/null -e inject=getpid:error=EPERM true 2>/dev/null ||
        skip "strace cannot inject here (ptrace not permitted?)"
      ;;
    setpriv)
      ((EUID != 0)) || command -v setpriv >/dev/null || skip "no setpriv"
      # Root in a user namespace of its own (unshare -Ur) has no other user.
      ((EUID != 0)) || setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null ||
        skip "root here has no other user id to act as"
      ;;
  esac
}

# Runs the probe as a user to whom file modes apply (root ignores them).
unprivileged() {
  if ((EUID != 0)); then "$@"; return; fi
  chmod 755 "$work"
  cp "$probe" "$work/probe" && chmod 755 "$work/probe"
  local command=("$@")
  command[0]=$work/probe
  setpriv --reuid=65534 --regid=65534 --clear-groups "${command[@]}"
}
