#!/usr/bin/env bash
# What the system folders' objects define and call, read with nm.
#   symbols_test.sh defined NM 'OBJECT;OBJECT;...'
#     posix/, linux/ and windows/ define nothing but their system calls:
#     functions of platform::posix, platform::extras or platform::win32,
#     and the table platform::NativeSystemCalls. Everything else belongs
#     above the table, written once.
#   symbols_test.sh portable NM 'OBJECT;OBJECT;...'
#     the portable build's posix/ and terminal/ objects call no Linux-only
#     function and hold no /proc/self/exe.
set -euo pipefail
mode=$1 nm=$2
IFS=';' read -r -a all <<<"$3"
objects=()
for object in "${all[@]}"; do
  case $object in
    */posix/* | */linux/* | */windows/* | */terminal/*) objects+=("$object") ;;
  esac
done
((${#objects[@]} > 0)) || { echo "no system objects among: $3"; exit 1; }

bad=0
case $mode in
  defined)
    for object in "${objects[@]}"; do
      [[ $object == */terminal/* ]] && continue
      # Strong definitions only: inline functions and template copies are
      # weak (W, V), and local ones (lower case) are not seen outside. On
      # Windows the standard library's copies and the import pointers
      # (.refptr) are strong ones; AddressSanitizer adds its own markers.
      while read -r _ type name; do
        case $type in T | D | B | R) ;; *) continue ;; esac
        case $name in
          platform::posix::* | platform::extras::* | platform::win32::* | platform::NativeSystemCalls) ;;
          std::* | .refptr.* | __odr_asan.*) ;;
          *) echo "${object##*/} defines $name"; bad=1 ;;
        esac
      done < <("$nm" -C --defined-only --extern-only "$object" | grep -E '^[0-9a-f]+ [A-Za-z] ')
    done
    ;;
  portable)
    for object in "${objects[@]}"; do
      [[ $object == */linux/* ]] && { echo "${object##*/}: a Linux object in the portable build"; bad=1; }
      for call in renameat2 copy_file_range fallocate fallocate64 pipe2; do
        if "$nm" -u "$object" | grep -qE "^ *U ${call}(@.*)?$"; then
          echo "${object##*/} calls $call"
          bad=1
        fi
      done
      if grep -qa /proc/self/exe "$object"; then
        echo "${object##*/} holds /proc/self/exe"
        bad=1
      fi
    done
    ;;
  *) echo "no such mode: $mode"; exit 2 ;;
esac
((bad == 0)) && echo "ok: ${#objects[@]} objects"
exit $bad
