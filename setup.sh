#!/usr/bin/env bash
# Installs what a build of qvu needs on Debian (only what is missing, with
# apt-get, through sudo when you are not root), then configures and builds.
# Usage:
#   ./setup.sh [BUILD_DIR [cmake options...]]            the program, its tests
#                                                        and benchmarks (build)
#   ./setup.sh --program [BUILD_DIR [cmake options...]]  the program alone (build)
#   ./setup.sh --deb [BUILD_DIR]                         the Debian package, built
#                                                        with Debian's hardening
#                                                        flags (build-deb)
#   ./setup.sh --fuzz [BUILD_DIR [cmake options...]]     the fuzz targets of fuzz/,
#                                                        built with clang
#                                                        (build-fuzz)
#   ./setup.sh --windows [BUILD_DIR [cmake options...]]  qvu.exe and its tests,
#                                                        cross-compiled with
#                                                        mingw-w64 (the tests
#                                                        run under wine), and
#                                                        the zip of qvu.exe
#                                                        (build-windows)
# QVU_TARGETS names the targets to build (default: all). With QVU_NO_INSTALL
# set nothing is installed: missing packages are named, and setup stops.
set -euo pipefail
cd "$(dirname "$0")"

# What each kind of build needs, in one place for run.sh, test.sh and the
# package test.
program_packages=(g++ cmake make libcli11-dev nlohmann-json3-dev)
deb_packages=(dpkg-dev file)
# wine64 alone brings no wine or wineboot without the recommended packages;
# xvfb is the X server under which wine gives a new console a window.
windows_packages=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest wine wine64 xvfb
  libcli11-dev nlohmann-json3-dev util-linux)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config tmux strace util-linux
  dpkg-dev file lintian clang-format-14)
# libFuzzer's runtime is only a Recommends of clang, which
# --no-install-recommends leaves out.
fuzz_packages=(clang libclang-rt-14-dev)

mode=tests
case ${1:-} in
  --program | --deb | --fuzz | --windows) mode=${1#--}; shift ;;
esac
source=.
case $mode in
  tests)
    packages=("${program_packages[@]}" "${test_packages[@]}")
    build=${1:-build}
    options=(-DBUILD_TESTING=ON -DQVU_BENCHMARKS=ON) ;;
  program)
    packages=("${program_packages[@]}")
    build=${1:-build}
    options=(-DBUILD_TESTING=OFF -DQVU_BENCHMARKS=OFF) ;;
  deb)
    packages=("${program_packages[@]}" "${deb_packages[@]}")
    build=${1:-build-deb} ;;
  fuzz)
    packages=("${program_packages[@]}" "${fuzz_packages[@]}")
    build=${1:-build-fuzz}
    source=fuzz
    options=(-DCMAKE_CXX_COMPILER=clang++) ;;
  windows)
    packages=("${windows_packages[@]}")
    build=${1:-build-windows}
    # The toolchain file by its full path, as CMake keeps it.
    options=(-DBUILD_TESTING=ON "--toolchain=$PWD/cmake/mingw-w64-x86_64.cmake") ;;
esac
shift || true

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  why=
  if [[ ${QVU_NO_INSTALL:-} ]]; then
    why="QVU_NO_INSTALL is set"
  elif ((EUID != 0)); then
    if command -v sudo >/dev/null; then
      echo "installing: ${missing[*]} (apt-get through sudo)" >&2
      sudo=(sudo)
      sudo -v || why="sudo refused"
    else
      why="installing needs root, and there is no sudo"
    fi
  else
    echo "installing: ${missing[*]} (apt-get)" >&2
  fi
  if [[ $why ]]; then
    cat >&2 <<EOF
setup: missing ${missing[*]}; $why.
Ask an administrator to run this line as root, then start again:

    apt-get install --no-install-recommends ${missing[*]}

EOF
    exit 1
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

if [[ $mode == deb ]]; then
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  # Given on the command line, not through the environment, so that a cache
  # from an earlier run cannot keep other flags; CMake reads no CPPFLAGS,
  # where _FORTIFY_SOURCE is.
  options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQVU_BENCHMARKS=OFF
    "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS")
  QVU_TARGETS=${QVU_TARGETS:-qvu}
fi

# The whole output goes to a log; on a terminal the build's progress is
# shown in place, and a failure shows the end of the log.
mkdir -p "$build"
log=$build/setup.log
: >"$log"
failed() {
  echo >&2
  tail -n 40 "$log" >&2
  echo "setup: $1 failed; the whole output is in $log" >&2
  exit 1
}
progress() {
  local line shown=
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ -t 2 && $line =~ ^\[\ *([0-9]+)%\] ]]; then
      printf '\r  %3d%%' "${BASH_REMATCH[1]}" >&2
      shown=1
    fi
  done
  [[ -z $shown ]] || printf '\r      \r' >&2
}

read -ra targets <<<"${QVU_TARGETS:-all}"
echo "building qvu in $build (${targets[*]}) ..." >&2
started=$SECONDS
cmake -S "$source" -B "$build" "${options[@]}" "$@" >>"$log" 2>&1 || failed "configuring"
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" 2>&1 | progress ||
  failed "building"

if [[ $mode == deb ]]; then
  rm -f "$build"/qvu_*.deb
  (cd "$build" && cpack -G DEB) >>"$log" 2>&1 || failed "packaging"
  debs=("$build"/qvu_*.deb)
  echo "built in $((SECONDS - started)) s: ${debs[*]}" >&2
elif [[ $mode == fuzz ]]; then
  echo "built in $((SECONDS - started)) s: $build/*_fuzz (fuzz/run.sh SECONDS runs them)" >&2
elif [[ $mode == windows ]]; then
  rm -f "$build"/qvu-*-windows-x86_64.zip
  cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$build" >>"$log" 2>&1 || failed "packaging"
  zips=("$build"/qvu-*-windows-x86_64.zip)
  echo "built in $((SECONDS - started)) s: ${zips[*]} (ctest in $build runs the tests under wine)" >&2
else
  echo "built in $((SECONDS - started)) s: $build/qvu" >&2
fi
