#!/usr/bin/env bash
# Installs what qvu needs to build and test on Debian, only when missing,
# then configures and builds into the folder given (default: build).
# Usage: ./setup.sh [BUILD_DIR [extra cmake options...]]
# QVU_TARGETS names the targets to build (default: all).
set -euo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake make libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config tmux strace util-linux dpkg-dev)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=${1:-build}
shift || true
cmake -S . -B "$build" "$@" >/dev/null
read -ra targets <<<"${QVU_TARGETS:-all}"
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
