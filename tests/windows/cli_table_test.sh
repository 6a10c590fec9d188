#!/usr/bin/env bash
# The command line's verbs of qvu.exe under wine against the Linux build's
# qvu, case by case on copies of the same saves: the exit code, standard
# output, standard error and the saves' bytes afterwards must be the same
# (paths in output compared with '\' read as '/'). Each program keeps its
# backups in a store of its own: XDG_STATE_HOME for Linux, LOCALAPPDATA for
# Windows (set inside cmd, as wine sets its own from the prefix).
# Usage: cli_table_test.sh WINE QVU_EXE LINUX_QVU
set -euo pipefail
# delta.sav among the saves.
shopt -s nocaseglob
wine=$1 exe=$(realpath "$2") linux=$(realpath "$3")
if [[ ! -x $linux ]]; then
  echo "no Linux build at $linux to compare with (./test.sh builds it first)" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{linux,windows,state,appdata}
export XDG_STATE_HOME=$scratch/state WINEDEBUG=-all
unix_to_wine() { printf 'Z:%s' "${1//\//\\}"; }
appdata=$(unix_to_wine "$scratch/appdata")
exe_path=$(unix_to_wine "$exe")

(cd "$scratch/linux" && "$linux" samples . >/dev/null)
cp "$scratch"/linux/*.SAV "$scratch/windows/"
failures=0

# run SIDE STDIN ARGS...: the program's exit code, output and error in
# SIDE.{code,out,err}.
run() {
  local side=$1 input=$2
  shift 2
  if [[ $side == linux ]]; then
    (cd "$scratch/linux" && "$linux" "$@" <"$input" >"$scratch/linux.out" 2>"$scratch/linux.err") && code=0 || code=$?
  else
    (cd "$scratch/windows" &&
      $wine cmd /c "set LOCALAPPDATA=$appdata&& $exe_path $*" <"$input" >"$scratch/windows.out" 2>"$scratch/windows.err") &&
      code=0 || code=$?
  fi
  echo "$code" >"$scratch/$side.code"
}

# check WHAT ARGS...: both sides run; WHAT says what must be equal besides
# the exit code and the saves: both (output and error), paths (the same,
# with the '\' of Windows' paths read as '/'), or lines (the number of
# output lines only).
check() {
  local what=$1 input=/dev/null
  shift
  if [[ $1 == "<" ]]; then input=$2; shift 2; fi
  run linux "$input" "$@"
  run windows "$input" "$@"
  local problem=
  [[ $(cat "$scratch/linux.code") == $(cat "$scratch/windows.code") ]] ||
    problem+=" exit $(cat "$scratch/linux.code") on Linux, $(cat "$scratch/windows.code") on Windows;"
  for stream in out err; do
    [[ $what == both || $what == paths ]] || continue
    # A backup's time stamp may be a second apart.
    sed 's/[0-9]\{8\}T[0-9]\{6\}Z/STAMP/g' "$scratch/linux.$stream" >"$scratch/linux.$stream.read"
    # The hints name the program as it is typed: qvu.exe.
    if [[ $what == paths ]]; then
      tr '\\' '/' <"$scratch/windows.$stream"
    else
      cat "$scratch/windows.$stream"
    fi | sed 's/[0-9]\{8\}T[0-9]\{6\}Z/STAMP/g; s/\(Usage: \|'"'"'\)qvu\.exe /\1qvu /g' >"$scratch/windows.$stream.read"
    if ! cmp -s "$scratch/linux.$stream.read" "$scratch/windows.$stream.read"; then
      problem+=" standard $stream differs: $(diff "$scratch/linux.$stream.read" "$scratch/windows.$stream.read" | head -5 | tr '\n' '|' || true);"
    fi
  done
  if [[ $what == lines ]] && (($(wc -l <"$scratch/linux.out") != $(wc -l <"$scratch/windows.out"))); then
    problem+=" $(wc -l <"$scratch/linux.out") lines of output on Linux, $(wc -l <"$scratch/windows.out") on Windows;"
  fi
  if grep -q $'\r' "$scratch/windows.out" "$scratch/windows.err"; then problem+=" a CR in the output;"; fi
  if grep -q "'qvu " "$scratch/windows.err"; then problem+=" a hint without qvu.exe;"; fi
  for save in "$scratch"/linux/*.SAV; do
    cmp -s "$save" "$scratch/windows/${save##*/}" || problem+=" ${save##*/} differs afterwards;"
  done
  if [[ -n $problem ]]; then
    echo "FAIL: qvu $*:$problem" >&2
    failures=$((failures + 1))
  else
    echo "ok: qvu $* (exit $(cat "$scratch/linux.code"))"
  fi
}

# The help speaks of Windows: its keys, folders and quoting, no Linux.
run windows /dev/null --help
help=$(cat "$scratch/windows.out")
for word in "Ctrl+Pause" "%LOCALAPPDATA%\\qvu\\backups" "in PowerShell" "'ore=\$270F'" ".\\qvu.exe" \
  "Usage: qvu.exe" "README.txt" "   75  locked by another program for longer than --wait, replaced"; do
  [[ $help == *"$word"* ]] || { echo "FAIL: qvu.exe --help does not say $word" >&2; failures=$((failures + 1)); }
done
for word in 'Ctrl-\' "kill -TSTP" "TERM" "ESCDELAY" "XDG_STATE_HOME" "qvu(1)" "jq" "  127  "; do
  [[ $help != *"$word"* ]] || { echo "FAIL: qvu.exe --help says $word" >&2; failures=$((failures + 1)); }
done
# /? is --help, before a verb and after one.
cp "$scratch/windows.out" "$scratch/help.qvu"
run windows /dev/null set --help
cp "$scratch/windows.out" "$scratch/help.set"
for which in qvu set; do
  if [[ $which == qvu ]]; then run windows /dev/null '/?'; else run windows /dev/null set '/?'; fi
  if [[ $(cat "$scratch/windows.code") == 0 ]] && cmp -s "$scratch/windows.out" "$scratch/help.$which"; then
    echo "ok: /? is the help of $which"
  else
    echo "FAIL: /? is not the help of $which (exit $(cat "$scratch/windows.code"))" >&2
    failures=$((failures + 1))
  fi
done
check both set --help
check both --version
check both list
check both list --json
check both list -0
check both sites ALPHA.SAV
check both show ALPHA.SAV 3
check both show --json ALPHA.SAV 3
check both set ALPHA.SAV 3 ore=9
check both set --dry-run ALPHA.SAV 4 humans=5
check both set --json BETA.SAV all robots=77
check both export ALPHA.SAV
(cd "$scratch/linux" && "$linux" export BETA.SAV) | sed 's/"ore": [0-9]*/"ore": 4321/' >"$scratch/doc.json"
check both "<" "$scratch/doc.json" import --force ALPHA.SAV -
check both diff ALPHA.SAV BETA.SAV
check lines backups ALPHA.SAV
check both restore ALPHA.SAV
check both set MISSING.SAV 1 ore=1
check both set ALPHA.SAV 99 ore=1
check both set ALPHA.SAV 1 ore=10000
check both lst
check both show
# An argument that begins with / is a path, never an option.
check both show /GAMES/ALPHA.SAV 7
check both sites /json
check both set /n 1 ore=1
# Documents from PowerShell: UTF-16 with a BOM, or UTF-8 with one.
(printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$scratch/doc.json") >"$scratch/doc16.json"
check both "<" "$scratch/doc16.json" import --force BETA.SAV -
(printf '\xef\xbb\xbf'; sed 's/"ore": 4321/"ore": 1234/' "$scratch/doc.json") >"$scratch/doc8.json"
check both "<" "$scratch/doc8.json" import --force BETA.SAV -
rm -f "$scratch"/*/ALPHA.SAV
check paths samples SAMPLES
((failures == 0)) || { echo "$failures cases differ" >&2; exit 1; }
