#!/usr/bin/env bash
# qvu.exe flushes the store's folders after it names a backup in them, as
# the Linux build does: wine turns a FlushFileBuffers on a folder handle
# into an fsync of the folder, which strace names. (Without a write handle
# on the folder there would be none: MOVEFILE_WRITE_THROUGH flushes
# nothing of a rename on one volume.)
# Usage: folder_flush_test.sh WINE QVU_EXE LINUX_QVU
set -euo pipefail
wine=$1 exe=$(realpath "$2") linux=$(realpath "$3")
command -v strace >/dev/null || { echo "no strace" >&2; exit 77; }
[[ -x $linux ]] || { echo "no Linux build at $linux for the samples" >&2; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unix_to_wine() { printf 'Z:%s' "${1//\//\\}"; }
cd "$scratch"
"$linux" samples . >/dev/null
# shellcheck disable=SC2086
strace -f -y -e trace=fsync,fdatasync -o "$scratch/trace" $wine cmd /c \
  "set LOCALAPPDATA=$(unix_to_wine "$scratch/appdata")&& $(unix_to_wine "$exe") set ALPHA.SAV 1 ore=5" \
  </dev/null >/dev/null
backups=("$scratch"/appdata/qvu/backups/*/ALPHA.SAV.*.bak)
[[ -f ${backups[0]} ]] || { echo "FAIL: no backup made" >&2; exit 1; }
store=$(dirname "${backups[0]}")
grep -q "fsync([0-9]*<$store>)" "$scratch/trace" ||
  { echo "FAIL: the store folder $store was never flushed" >&2; grep -o 'fsync([^)]*)' "$scratch/trace" >&2; exit 1; }
grep -q "fsync([0-9]*<$scratch/ALPHA.SAV>)" "$scratch/trace" || { echo "FAIL: the save was never flushed" >&2; exit 1; }
echo "ok: the store folder and the save flushed"
