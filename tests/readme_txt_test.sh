#!/usr/bin/env bash
# The Windows players' README.txt: plain text a Notepad of any age shows as
# written (CRLF line ends, no Markdown links or pictures, at most 150
# lines), that speaks of what a Windows player needs (the backups folder,
# Ctrl+Pause, PowerShell's .\qvu.exe) and lists every exit code qvu.exe
# has: those of --help, but 127, which only a Linux install can give.
# Usage: readme_txt_test.sh QVU_CLI README_TXT
set -euo pipefail
cli=$1 readme=$2
failures=0
fail() {
  echo "readme_txt_test: $*" >&2
  failures=$((failures + 1))
}

lines=$(wc -l <"$readme")
((lines <= 150)) || fail "$lines lines, more than 150"
bare=$(grep -cv $'\r$' "$readme" || true)
((bare == 0)) || fail "$bare lines without CRLF"
[[ $(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ') == 0d0a ]] || fail "the last line has no CRLF"
if LC_ALL=C grep -q $'[\x80-\xff]' "$readme"; then fail "a byte beyond ASCII"; fi
if grep -nE '\]\(|!\[|^#|```|\*\*' "$readme" >&2; then fail "Markdown above"; fi

for word in '%LOCALAPPDATA%\qvu\backups' 'Ctrl+Pause' '.\qvu.exe' 'qvu.exe restore' 'copy ' \
  'SmartScreen' 'LICENSE.txt' 'Press any key to close this window.'; do
  grep -qF -- "$word" "$readme" || fail "no $word"
done

codes=$("$cli" --help | awk '/^Exit status:/ { on = 1; next } on && /^$/ { exit } on && /^ *[0-9]+  / { print $1 }')
[[ $codes == *255* ]] || { echo "readme_txt_test: --help lists no exit codes" >&2; exit 1; }
for code in $codes; do
  [[ $code == 127 ]] && continue
  grep -qE "(^| )$code  " "$readme" || fail "exit code $code is not listed"
done
((failures == 0)) || exit 1
echo "ok: README.txt, $lines lines"
