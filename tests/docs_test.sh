#!/usr/bin/env bash
# The README and the manual page list what the program has: the same exit
# codes (the README's table under "Exit codes", the page's EXIT STATUS, the
# list --help prints from the program's tables), the same verbs, and for
# each verb and for qvu itself the same options.
# Usage: docs_test.sh QVU_CLI SOURCE_DIR
set -euo pipefail
cli=$1 source=$2
readme=$source/README.md page=$source/docs/qvu.1
failures=0
differ() { # what, program's list, document's list
  if [[ $2 != "$3" ]]; then
    echo "docs_test: $1 differ:" >&2
    diff <(tr ' ' '\n' <<<"$2") <(tr ' ' '\n' <<<"$3") | sed 's/^/  /' >&2 || true
    failures=$((failures + 1))
  fi
}
words() { tr -s ' \n' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ' | sed 's/ $//'; }

help=$("$cli" --help)

# Exit codes: the lines "  NN  meaning" under "Exit status:" up to a blank line.
program_codes=$(awk '/^Exit status:/ { on = 1; next } on && /^$/ { exit } on && /^ *[0-9]+  / { print $1 }' <<<"$help" | words)
[[ $program_codes == *127* && $program_codes == *255* ]] || { echo "docs_test: --help lists no exit codes" >&2; exit 1; }
readme_codes=$(awk '/^## Exit codes/ { on = 1; next } on && /^## / { exit }
  on && /^\| *[0-9]/ { split($0, cell, "|"); n = split(cell[2], codes, ","); for (i = 1; i <= n; i++) print codes[i] }
  on && table && !/^\|/ { exit } on && /^\|/ { table = 1 }' "$readme" | words)
differ "exit codes of --help and the README's table" "$program_codes" "$readme_codes"
page_codes=$(awk '/^\.SH EXIT STATUS/ { on = 1; next } on && /^\.SH/ { exit }
  on && previous == ".TP" && /^\.B [0-9]+$/ { print $2 } { previous = $0 }' "$page" | words)
differ "exit codes of --help and the manual page's EXIT STATUS" "$program_codes" "$page_codes"

# Verbs: the names under "Subcommands:".
program_verbs=$(awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' <<<"$help" | words)
[[ $program_verbs ]] || { echo "docs_test: --help lists no verbs" >&2; exit 1; }
# The README's verbs: the quoted forms after "The verbs:", up to "A SITE".
readme_forms=$(awk '/^The verbs:/ { on = 1 } on { print } on && /A SITE/ { exit }' "$readme" |
  tr '\n' ' ' | grep -o '`[^`]*`')
readme_verbs=$(sed 's/`//g' <<<"$readme_forms" | awk '$1 ~ /^[a-z]+$/ && $1 != "qvu" { print $1 }' | words)
differ "verbs of --help and the README" "$program_verbs" "$readme_verbs"
# The page's: the SYNOPSIS lines ".B qvu VERB".
synopsis=$(awk '/^\.SH SYNOPSIS/ { on = 1; next } on && /^\.SH/ { exit } on' "$page")
page_verbs=$(awk '/^\.B qvu [a-z]+$/ { print $3 }' <<<"$synopsis" | words)
differ "verbs of --help and the manual page's SYNOPSIS" "$program_verbs" "$page_verbs"

# Options: those "VERB --help" lists, but --help itself, which every verb takes.
options_of_help() { awk '/^Options:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' | tr ',' '\n' |
  { grep -E '^-' || true; } | { grep -vx -- '-h\|--help' || true; } | words; }
# The page's options of one verb: from ".B qvu VERB" to the next ".br".
page_options() {
  awk -v verb="$1" '$0 == ".B qvu " verb { on = 1; next } on && /^\.br/ { exit } on' <<<"$synopsis" |
    sed 's/\\-/-/g' | { grep -oE -- '(^|[ |])--?[a-z0-9][a-z0-9-]*' || true; } | sed 's/^[ |]//' | words
}
for verb in $program_verbs; do
  program_options=$("$cli" "$verb" --help | options_of_help)
  readme_options=$(grep -E "^\`$verb[ \`]" <<<"$readme_forms" | grep -oE -- '(\[|\|)--?[a-z0-9][a-z0-9-]*' |
    sed 's/^[[|]//' | words || true)
  differ "options of $verb in --help and the README" "$program_options" "$readme_options"
  differ "options of $verb in --help and the manual page" "$program_options" "$(page_options "$verb")"
done
# qvu's own options, --help among them.
program_top=$(awk '/^Options:/ { on = 1; next } on && /^$/ { exit } on { print $1 }' <<<"$help" |
  tr ',' '\n' | grep -E '^-' | words)
page_top=$(grep -E '^\.BR \\-h' <<<"$synopsis" | sed 's/\\-/-/g' | grep -oE -- '--?[a-zA-Z][a-z-]*' | words)
differ "qvu's own options in --help and the manual page" "$program_top" "$page_top"
readme_top=$(awk '/^The verbs:/ { on = 1 } on { print } on && /A SITE/ { exit }' "$readme" | tr '\n' ' ' |
  grep -oE '`qvu` itself[^.]*' | grep -oE -- '--?[a-zA-Z][a-z-]*' | words)
differ "qvu's own options in --help and the README" "$program_top" "$readme_top"

((failures == 0)) || exit 1
echo "docs_test: ok (exit codes: $program_codes; verbs: $program_verbs)"
