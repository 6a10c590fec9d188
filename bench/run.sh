#!/usr/bin/env bash
# Whole-process figures for qvu, printed as Markdown tables:
#   a. start-up to the first complete screen and the exit after a key, in a
#      pseudo-terminal of 80 x 25, beside dialog and whiptail, and beside
#      the start-up floor (qvu_startup_floor);
#   b. bytes written to the terminal per key beside a reference encoder's
#      count for the same change;
#   c. the file picker's directory search and sort on 100,000 files beside
#      find, with peak memory, and read to its end beside its floor
#      (qvu_list_floor);
#   d. `qvu set` on a 2 GB sparse save beside `cp --sparse=always` of it,
#      and its peak memory beside a set on a normal save.
# Figures only: nothing here passes or fails on a time.
#
# Usage: bench/run.sh [BUILD_DIR]         (default: build-bench in the repo)
#        bench/run.sh --fuzz [BUILD_DIR]  the key fuzz instead, on every CPU
# RUNS=N sets the runs per start-up figure (default 20), START_PAIRS the
# pairs of qvu and its start-up floor (default 40); FUZZ_SECONDS the fuzz's
# length (default 600).
# The inner parts: BUILD_DIR/bench/qvu_bench (Google Benchmark).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FUZZ=false
if [ "${1:-}" = --fuzz ]; then
  FUZZ=true
  shift
fi
BUILD=${1:-$ROOT/build-bench}
RUNS=${RUNS:-20}
START_PAIRS=${START_PAIRS:-40}

# ---- the key fuzz at scale -------------------------------------------------
# One qvu_fuzz per CPU, each with a seed of its own, its saves in a scratch
# folder (in memory where /dev/shm is there, since every write-back is
# flushed to disk) and HOME and the XDG folders pointed at scratch too.
if $FUZZ; then
  seconds=${FUZZ_SECONDS:-600}
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
  cmake --build "$BUILD" -j"$(nproc)" --target qvu_fuzz >/dev/null
  scratch_root=/dev/shm
  [ -d "$scratch_root" ] && [ -w "$scratch_root" ] || scratch_root=${TMPDIR:-/tmp}
  scratch=$(mktemp -d "$scratch_root/qvu-fuzz.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/state" "$scratch/cache"
  cpus=$(nproc)
  echo "## qvu key fuzz: $cpus processes x ${seconds} s, $(date -u '+%Y-%m-%d %H:%M UTC')"
  pids=()
  for ((seed = 1; seed <= cpus; seed++)); do
    HOME=$scratch/home XDG_STATE_HOME=$scratch/state XDG_CACHE_HOME=$scratch/cache \
      TMPDIR=$scratch "$BUILD/tests/qvu_fuzz" "$seconds" "$seed" >"$scratch/seed$seed.txt" 2>&1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
  grep -h "^damage:" "$scratch"/seed*.txt || true
  # "R runs, E ended the program, W write-backs, A abandons, D runs wrote back or abandoned, X damaged"
  cat "$scratch"/seed*.txt | awk -v cpus="$cpus" -v failed="$failed" '
    / runs, / { r += $1; e += $3; w += $7; a += $9; d += $11; x += $(NF - 1) }
    END {
      printf "| sessions | ended the program | write-backs | abandons | sessions that wrote back or abandoned | damaged files |\n"
      printf "|---:|---:|---:|---:|---:|---:|\n"
      printf "| %d | %d | %d | %d | %d (%.0f%%) | %d |\n", r, e, w, a, d, r ? 100 * d / r : 0, x
      if (failed) printf "\n%d of %d processes failed\n", failed, cpus
    }'
  exit "$((failed > 0))"
fi

# ---- what the figures need -------------------------------------------------
need=()
command -v dialog >/dev/null || need+=(dialog)
command -v whiptail >/dev/null || need+=(whiptail)
[ -x /usr/bin/time ] || need+=(time)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -e /usr/include/vterm.h ] || need+=(libvterm-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
if [ ${#need[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "installing ${need[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >&2
fi

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target qvu qvu_pty_driver qvu_pick_listing \
  qvu_startup_floor qvu_startup_floor_iostream qvu_list_floor >/dev/null

QVU=$BUILD/qvu
DRIVER=$BUILD/bench/qvu_pty_driver
LISTING=$BUILD/bench/qvu_pick_listing
FLOOR=$BUILD/bench/qvu_startup_floor
FLOOR_IOSTREAM=$BUILD/bench/qvu_startup_floor_iostream
LIST_FLOOR=$BUILD/bench/qvu_list_floor

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qvu-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# The programs measured keep nothing in the real home.
mkdir -p "$WORK/home" "$WORK/state" "$WORK/cache"
export HOME=$WORK/home XDG_STATE_HOME=$WORK/state XDG_CACHE_HOME=$WORK/cache

# key=value from the driver's output.
field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" | head -n 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

echo "## qvu benchmarks"
echo
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "- machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), Linux $(uname -r)"
echo "- build: Release, $BUILD"
echo

# ---- a. start-up and exit --------------------------------------------------
mkdir -p "$WORK/empty"
MENU_ITEMS=(1 "List All Saved Game Files" 2 "Edit A Saved Game" 3 "Quit")
DIALOG=(dialog --no-tags --menu "Main menu" 10 40 3 "${MENU_ITEMS[@]}")
WHIPTAIL=(whiptail --notags --menu "Main menu" 10 40 3 "${MENU_ITEMS[@]}")
QVU_READY=(--wait "Version 9/07/94" --wait "Quit")
BOX_READY=(--wait "Quit" --wait "Cancel")

# One run of a program to its first screen and out with the key given:
# "start_ms exit_ms".
startup_run() {
  local program=$1 key=$2 out
  case $program in
    qvu) out=$("$DRIVER" --dir "$WORK/empty" "${QVU_READY[@]}" --exit "$key" -- "$QVU") ;;
    dialog) out=$("$DRIVER" --dir "$WORK/empty" "${BOX_READY[@]}" --exit "$key" -- "${DIALOG[@]}") ;;
    whiptail) out=$("$DRIVER" --dir "$WORK/empty" "${BOX_READY[@]}" --exit "$key" -- "${WHIPTAIL[@]}") ;;
  esac
  echo "$(field start_ms <<<"$out") $(field exit_ms <<<"$out")"
}

# The three programs in turn, run after run, so that all see the same machine.
for ((i = 0; i < RUNS; i++)); do
  for program in qvu dialog whiptail; do
    startup_run "$program" esc >>"$WORK/esc_$program"
    startup_run "$program" enter >>"$WORK/enter_$program"
  done
done

startup_row() {
  local name=$1 program=$2
  printf '| %s | %s | %s–%s | %s | %s |\n' "$name" "$(cut -d' ' -f1 "$WORK/esc_$program" | median)" \
    "$(cut -d' ' -f1 "$WORK/esc_$program" | sort -n | head -n 1)" \
    "$(cut -d' ' -f1 "$WORK/esc_$program" | sort -n | tail -n 1)" \
    "$(cut -d' ' -f2 "$WORK/esc_$program" | median)" "$(cut -d' ' -f2 "$WORK/enter_$program" | median)"
}

echo "### a. Start-up and exit in a pseudo-terminal (80 x 25, TERM=xterm-256color, median of $RUNS runs, interleaved)"
echo
echo "| program | start to first complete screen, ms | range, ms | Esc to exit, ms | Enter to exit, ms |"
echo "|---|---:|---:|---:|---:|"
startup_row "qvu" qvu
startup_row "dialog --menu" dialog
startup_row "whiptail --menu" whiptail
echo
echo "Start: from fork to the last byte of the first screen (the output then pauses for 150 ms)."
echo "Exit: from writing the key to the end of the process. A lone Esc waits for the"
echo "rest of a possible escape sequence: qvu 25 ms, whiptail (newt) 500 ms, dialog (ncurses ESCDELAY) 1000 ms."
echo

# qvu beside its floor: a C++ program linked the same way that only sets raw
# mode and writes one frame of qvu's size in one write; and the same floor
# with <iostream> in, for what the standard streams' set-up adds. Runs
# interleaved, so that all see the same machine; a difference is the median
# of the runs' differences.
frame_bytes=$("$DRIVER" --dir "$WORK/empty" "${QVU_READY[@]}" --exit enter -- "$QVU" | field start_bytes)
start_ms() { "$DRIVER" --dir "$WORK/empty" "${QVU_READY[@]}" --exit enter -- "$@" | field start_ms; }
for ((i = 0; i < START_PAIRS; i++)); do
  echo "$(start_ms "$QVU") $(start_ms "$FLOOR" "$frame_bytes") $(start_ms "$FLOOR_IOSTREAM" "$frame_bytes")"
done >"$WORK/start_pairs"
echo "| start to first complete screen ($frame_bytes bytes), $START_PAIRS interleaved runs of each | ms |"
echo "|---|---:|"
echo "| qvu | $(cut -d' ' -f1 "$WORK/start_pairs" | median) |"
echo "| floor: qvu_startup_floor (C++, libstdc++ shared, raw mode, one write) | $(cut -d' ' -f2 "$WORK/start_pairs" | median) |"
echo "| qvu − floor (median of the pairs' differences; goal at most 0.3) | $(awk '{ printf "%.2f\n", $1 - $2 }' "$WORK/start_pairs" | median) |"
echo "| the floor with <iostream> in (qvu_startup_floor_iostream) − floor | $(awk '{ printf "%.2f\n", $3 - $2 }' "$WORK/start_pairs" | median) |"
echo

# ---- b. bytes per key ------------------------------------------------------
"$QVU" samples --many 60 "$WORK/saves60" >/dev/null
"$QVU" samples --many 64 "$WORK/saves64" >/dev/null

bytes_row() {
  local name=$1 output=$2
  local line
  line=$(grep '^measure' <<<"$output" | tail -n 1)
  local bytes reference
  bytes=$(field bytes <<<"$line")
  reference=$(field reference_exact <<<"$line")
  printf '| %s | %s | %s | %s | %s | %s |\n' "$name" "$bytes" "$(field reference <<<"$line")" \
    "$reference" "$(awk -v b="$bytes" -v r="$reference" 'BEGIN { if (r > 0) printf "%.2f", b / r; else print (b > 0 ? "inf" : "1.00") }')" \
    "$(field cells_exact <<<"$line")"
}

echo "### b. Bytes written to the terminal per key"
echo
echo "| change | bytes written | reference (blank: any foreground) | reference (exact colours) | written / reference (exact) | cells changed |"
echo "|---|---:|---:|---:|---:|---:|"
bytes_row "main menu, highlight move (Down): qvu" \
  "$("$DRIVER" --dir "$WORK/empty" "${QVU_READY[@]}" --measure down -- "$QVU")"
bytes_row "main menu, highlight move (Down): dialog" \
  "$("$DRIVER" --dir "$WORK/empty" "${BOX_READY[@]}" --measure down -- "${DIALOG[@]}")"
bytes_row "main menu, highlight move (Down): whiptail" \
  "$("$DRIVER" --dir "$WORK/empty" "${BOX_READY[@]}" --measure down -- "${WHIPTAIL[@]}")"
bytes_row "main menu to picker, 60 saves (Enter)" \
  "$("$DRIVER" --dir "$WORK/saves60" "${QVU_READY[@]}" --key down --measure enter -- "$QVU")"
bytes_row "picker move, full 4 x 15 grid of 60 saves (Down)" \
  "$("$DRIVER" --dir "$WORK/saves60" "${QVU_READY[@]}" --key down+enter --wait GAME060.SAV --measure down -- "$QVU")"
bytes_row "picker scroll, 64 saves, past the bottom row (Down)" \
  "$("$DRIVER" --dir "$WORK/saves64" "${QVU_READY[@]}" --key down+enter --wait GAME063.SAV --key 'down*14' --measure down -- "$QVU")"
SITE_PROMPT=(--key 'down*2' --key enter --wait GAME060.SAV --key enter --wait "Enter the number")
bytes_row "site number field, one digit typed (7)" \
  "$("$DRIVER" --dir "$WORK/saves60" "${QVU_READY[@]}" "${SITE_PROMPT[@]}" --measure 7 -- "$QVU")"
bytes_row "site number prompt to VIEWING screen (Enter)" \
  "$("$DRIVER" --dir "$WORK/saves60" "${QVU_READY[@]}" "${SITE_PROMPT[@]}" --key 7 --measure enter -- "$QVU")"
bytes_row "VIEWING screen drawn again (Enter)" \
  "$("$DRIVER" --dir "$WORK/saves60" "${QVU_READY[@]}" "${SITE_PROMPT[@]}" --key 7+enter --wait "F9 - Exit" --measure enter -- "$QVU")"
echo
echo "Reference: what a greedy reference encoder needs for the same change (a count,"
echo "not a proven minimum), from the terminal's state before the key: for each changed"
echo "cell in row order the cheapest cursor move"
echo "(CUP, CHA, CUF, CUB, BS, CR, VPA, CUD, CUU, or re-sending the unchanged cells"
echo "between when they are in the current colours), the shortest SGR to its colours"
echo "(only what differs, or a reset and what is needed), its UTF-8 bytes; then the"
echo "cursor placed, shown or hidden as after the key. No scrolling or erase sequences."
echo "'Any foreground': a blank counts as changed only when its background changed, and"
echo "may be written in the current foreground; 'exact colours': every changed cell is"
echo "written in the very colours it ends up with on the terminal, blanks included."
echo

# ---- c. directory search ---------------------------------------------------
# 100,000 names, 10,000 of them saves of 43,778 bytes (sparse: no disk used);
# and the same count with 400 saves, fewer than the picker's 500-name limit,
# so that it reads the whole directory.
make_folder() {
  local dir=$1 saves=$2
  mkdir -p "$dir"
  (
    cd "$dir"
    seq -f 'F%06g.DAT' 1 $((100000 - saves)) | xargs touch
    seq -f 'G%06g.SAV' 1 "$saves" | xargs truncate -s 43778
  )
}
make_folder "$WORK/dir10000" 10000
make_folder "$WORK/dir400" 400

wall_ms() {
  local dir=$1
  shift
  local start end
  start=$EPOCHREALTIME
  (cd "$dir" && "$@" >/dev/null)
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'
}

peak_kb() {
  local dir=$1
  shift
  (cd "$dir" && /usr/bin/time -v "$@" 2>&1 >/dev/null) | sed -n 's/.*Maximum resident set size (kbytes): //p'
}

search_rows() {
  local dir=$1 saves=$2  # saves as shown in the table
  local runs=10 i qvu_wall find_wall inside
  "$LISTING" "$dir" 1 >/dev/null  # the directory into the cache for both
  inside=$("$LISTING" "$dir" "$runs" | field median_ms)
  qvu_wall=$(for ((i = 0; i < runs; i++)); do wall_ms "$dir" "$LISTING" .; done | median)
  find_wall=$(for ((i = 0; i < runs; i++)); do wall_ms "$dir" find . -maxdepth 1 -iname '*.sav'; done | median)
  printf '| qvu picker listing (qvu_pick_listing) | 100,000 / %s | %s | %s | %s |\n' \
    "$saves" "$inside" "$qvu_wall" "$(peak_kb "$dir" "$LISTING" .)"
  printf "| find . -maxdepth 1 -iname '*.sav' | 100,000 / %s | – | %s | %s |\n" \
    "$saves" "$find_wall" "$(peak_kb "$dir" find . -maxdepth 1 -iname '*.sav')"
}

echo "### c. Directory search and sort (warm cache, median of 10 runs)"
echo
echo "| what | files / *.SAV | PickFile call, ms | whole process, ms | peak RSS, KiB |"
echo "|---|---|---:|---:|---:|"
search_rows "$WORK/dir10000" 10,000
search_rows "$WORK/dir400" 400
echo
echo

# The picker read to its end beside its floor, a C program that reads the
# same folder and matches the names (no stat, no sort): one call in each of
# a pair of fresh processes, the pairs interleaved, as the floor itself
# moves between runs.
pairs=21
for ((i = 0; i < pairs; i++)); do
  echo "$("$LISTING" "$WORK/dir400" 1 | field median_ms) $("$LIST_FLOOR" "$WORK/dir400" 1 | field median_ms)"
done >"$WORK/list_pairs"
echo "| the picker read to its end: 100,000 files / 400 *.SAV, $pairs interleaved pairs | ms |"
echo "|---|---:|"
echo "| qvu's picker (PickFile: search, sort, window) | $(cut -d' ' -f1 "$WORK/list_pairs" | median) |"
echo "| floor: qvu_list_floor (C: opendir, readdir, strcasecmp on the end; no stat, no sort) | $(cut -d' ' -f2 "$WORK/list_pairs" | median) |"
echo "| qvu / floor (median of the pairs' ratios; goal at most 1.10) | $(awk '{ printf "%.3f\n", $1 / $2 }' "$WORK/list_pairs" | median) |"
echo
echo "qvu_pick_listing runs PickFile(\"*.SAV\", ...) through the headless backend: the"
echo "directory search, the sort and the window drawn, closed by a scripted Esc. The"
echo "picker lists at most 500 names, so with 10,000 saves it stops once it has 500;"
echo "find lists them all. With 400 saves both read the whole directory."
echo
echo

# ---- d. a write-back on a huge sparse save ---------------------------------
# `qvu set` on a 2 GB save that is mostly a hole (its backup copies it, holes
# kept) beside `cp --sparse=always` of the same file, and its peak memory
# beside a set on a normal save; a fresh store for each run, so that every
# set makes its copy. Where the file system keeps no holes, skipped.
huge=$WORK/huge/HUGE.SAV normal=$WORK/huge/NORMAL.SAV
mkdir -p "$WORK/huge"
"$QVU" samples "$WORK/huge/samples" >/dev/null
cp "$WORK/huge/samples/ALPHA.SAV" "$normal"
cp "$normal" "$huge"
truncate -s 2G "$huge"
head -c 1000000 /dev/urandom | dd of="$huge" bs=1M seek=1024 conv=notrunc status=none
if (($(stat -c %b "$huge") * 512 < 16 * 1024 * 1024)); then
  set_row() { # FILE: wall ms and peak KiB of one set, median of 5
    local i
    local i start
    for ((i = 0; i < 5; i++)); do
      rm -rf "$WORK/state/qvu"
      start=$(date +%s%N)
      /usr/bin/time -f "%M" -o "$WORK/huge/t" "$QVU" set "$1" 1 "ore=$i" >/dev/null
      echo "$((($(date +%s%N) - start) / 1000)) $(cat "$WORK/huge/t")"
    done >"$WORK/huge/runs"
    echo "$(awk '{ printf "%.1f\n", $1 / 1000 }' "$WORK/huge/runs" | median) $(awk '{ print $2 }' "$WORK/huge/runs" | median)"
  }
  cp_ms() {
    local i start
    for ((i = 0; i < 5; i++)); do
      rm -f "$WORK/huge/copy"
      start=$(date +%s%N)
      cp --sparse=always "$huge" "$WORK/huge/copy"
      awk -v us="$((($(date +%s%N) - start) / 1000))" 'BEGIN { printf "%.1f\n", us / 1000 }'
    done | median
  }
  read -r huge_ms huge_kb < <(set_row "$huge")
  backup=$(find "$WORK/state" -name 'HUGE.SAV.*.bak' | head -n 1)
  backup_kb=$(($(stat -c %b "$backup") / 2))
  read -r normal_ms normal_kb < <(set_row "$normal")
  copy_ms=$(cp_ms)
  echo "### d. A write-back on a 2 GB sparse save (1 MB of data), median of 5 runs"
  echo
  echo "| what | ms | peak RSS, KiB | on disk, KiB |"
  echo "|---|---:|---:|---:|"
  echo "| qvu set, 2 GB sparse save (backup included) | $huge_ms | $huge_kb | $(($(stat -c %b "$huge") / 2)) |"
  echo "| cp --sparse=always of it | $copy_ms | | $(($(stat -c %b "$WORK/huge/copy") / 2)) |"
  echo "| qvu set, normal save of 43,778 bytes | $normal_ms | $normal_kb | |"
  echo "| set / cp (goal at most 1.5) | $(awk -v a="$huge_ms" -v b="$copy_ms" 'BEGIN { printf "%.2f", a / b }') | | |"
  # A set is two programs started and six fsyncs besides the copy, which cp
  # neither starts nor waits for: the copy's own share beside cp.
  echo "| (set on it - set on a normal save) / cp | $(awk -v a="$huge_ms" -v n="$normal_ms" -v b="$copy_ms" 'BEGIN { printf "%.2f", (a - n) / b }') | | |"
  echo "| peak over the normal save's (goal at most 1,024 KiB) | | $((huge_kb - normal_kb)) | |"
  echo "| the backup qvu made | | | $backup_kb |"
else
  echo "### d. A write-back on a 2 GB sparse save: skipped, no holes on this file system"
fi
