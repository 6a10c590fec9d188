#!/usr/bin/env bash
# Every C and C++ source of the tree is as clang-format 14 writes it with
# the repo's .clang-format: names the files that differ, and how.
# Usage: format_test.sh SOURCE_DIR
set -uo pipefail
fail() { echo "format_test: $*" >&2; exit 1; }
root=$1
command -v clang-format-14 >/dev/null || fail "no clang-format-14 (./setup.sh installs it)"
[[ -f $root/.clang-format ]] || fail "no $root/.clang-format"
mapfile -d '' files < <(find "$root"/{src,tests,tools,bench,fuzz} -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
((${#files[@]} > 100)) || fail "only ${#files[@]} sources found under $root"
differ=()
for file in "${files[@]}"; do
  clang-format-14 --style=file --dry-run -Werror "$file" 2>/dev/null >/dev/null || differ+=("${file#"$root"/}")
done
if ((${#differ[@]})); then
  for file in "${differ[@]}"; do
    echo "--- $file" >&2
    clang-format-14 --style=file "$root/$file" | diff "$root/$file" - | head -10 >&2
  done
  fail "${#differ[@]} of ${#files[@]} sources differ from clang-format-14 (run clang-format-14 -i on them)"
fi
echo "format_test: ok (${#files[@]} sources)"
