#!/usr/bin/env bash
# Builds qvu (the program alone: no tests, no benchmarks) and runs it in the
# current directory or, when that holds no saved games, in a folder of
# sample saves (never over your files). Exits with qvu's exit code.
# With --web: builds the site for browsers (setup.sh --web) and serves it
# on 127.0.0.1 (port QVU_WEB_PORT, 8026 by default, or a free one when that
# is taken), printing its address, until Ctrl-C.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${1:-} == --web ]]; then
  QVU_TARGETS=web_site "$here/setup.sh" --web "$here/build-web"
  sites=("$here"/build-web/qvu-*-web)
  exec python3 - "${sites[0]}" "${QVU_WEB_PORT:-8026}" <<'EOF'
import functools, http.server, sys
folder, port = sys.argv[1], int(sys.argv[2])
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
handler.func.extensions_map[".wasm"] = "application/wasm"
try:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
except OSError:
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
print(f"qvu in a browser: http://127.0.0.1:{server.server_address[1]}/ (serving {folder}; Ctrl-C stops)",
      flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
EOF
fi
"$here/setup.sh" --program "$here/build"
shopt -s nullglob nocaseglob
saves=(./*.sav)
notice=
if ((${#saves[@]} == 0)); then
  samples=${XDG_CACHE_HOME:-$HOME/.cache}/qvu-samples
  existing=("$samples"/*.sav)
  ((${#existing[@]})) || "$here/build/qvu" samples "$samples" >/dev/null
  notice="No saved games here, so qvu ran in $samples on sample saves."
  echo "No saved games here; starting qvu in $samples on sample saves." >&2
  cd "$samples"
fi
# A child, not exec: the notice is printed again once qvu has given the
# screen back, where it can be read.
status=0
"$here/build/qvu" || status=$?
[[ -z $notice ]] || echo "$notice" >&2
exit "$status"
