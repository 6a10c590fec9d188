#!/usr/bin/env bash
# Checks one include case of tests/layers: builds its target and expects the
# outcome given; or, with --sources, that no layer's source includes a path
# that climbs out of its folder or into the terminal backend, and that the
# platform's layers include no system's headers.
# Usage: layers_test.sh CMAKE BUILD_DIR TARGET HEADER builds|fails
#        layers_test.sh --sources SRC_DIR
set -uo pipefail
fail() { echo "layers_test: $*" >&2; exit 1; }

if [[ $1 == --sources ]]; then
  src=$2
  found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(\.\./|terminal/|[^"]*/\.\./)' \
    --include='*.h' --include='*.cpp' "$src" | grep -v "^$src/platform/terminal/")
  [[ -z $found ]] || fail "includes that get round the layers' include paths:"$'\n'"$found"
  # The layers' own folders are the same on every system: their system
  # calls stand in posix/ or windows/, so they include C++'s headers alone
  # (<cstdio>, never <unistd.h> or <windows.h>).
  found=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*\.h>' --include='*.h' --include='*.cpp' \
    "$src"/platform/{system,text,screen,widgets})
  [[ -z $found ]] || fail "a system's header in a layer common to every system:"$'\n'"$found"
  echo "layers_test: ok"
  exit 0
fi

cmake=$1 build=$2 target=$3 header=$4 outcome=$5
output=$("$cmake" --build "$build" --target "$target" 2>&1)
status=$?
case $outcome in
  builds)
    ((status == 0)) || fail "$target should build:"$'\n'"$output" ;;
  fails)
    ((status != 0)) || fail "$target built: \"$header\" is in sight against the layers' order"
    # A failure for any other reason (a broken tree) would prove nothing.
    grep -qF -e "$header: No such file" -e "'$header' file not found" <<<"$output" ||
      fail "$target failed, but not for want of $header:"$'\n'"$output" ;;
  *) fail "unknown outcome $outcome" ;;
esac
echo "layers_test: $target $outcome, as it should"
