#!/usr/bin/env bash
# Installs what a build of qvu needs on Debian (only what is missing, with
# apt-get, through sudo when you are not root), then configures and builds
# with the configure preset of CMakePresets.json that the mode names.
# Usage:
#   ./setup.sh [BUILD_DIR [cmake options...]]            the program, its tests
#                                                        and benchmarks (preset
#                                                        tests, build)
#   ./setup.sh --program [BUILD_DIR [cmake options...]]  the program alone
#                                                        (preset program, build)
#   ./setup.sh --asan [BUILD_DIR [cmake options...]]     the tests under ASan and
#                                                        UBSan (preset asan,
#                                                        build-asan)
#   ./setup.sh --windows [BUILD_DIR [cmake options...]]  qvu.exe and its tests,
#                                                        cross-compiled with
#                                                        mingw-w64 (the tests
#                                                        run under wine), and
#                                                        the zip of qvu.exe
#                                                        (preset windows,
#                                                        build-windows)
#   ./setup.sh --fuzz [BUILD_DIR [cmake options...]]     the fuzz targets of fuzz/,
#                                                        built with clang
#                                                        (build-fuzz; a tree of
#                                                        its own, so no preset)
#   ./setup.sh --deb [BUILD_DIR]                         the Debian package of
#                                                        debian/, by
#                                                        dpkg-buildpackage on a
#                                                        copy of the tree
#                                                        (build-deb)
#   ./setup.sh --web [BUILD_DIR [cmake options...]]      the site for browsers
#                                                        (qvu.wasm, its page)
#                                                        and its zip, built
#                                                        with emscripten, its
#                                                        tests, and
#                                                        puppeteer-core from
#                                                        npm for them (preset
#                                                        web, build-web)
# QVU_TARGETS names the targets to build (default: all). With QVU_NO_INSTALL
# set nothing is installed: missing packages are named, and setup stops.
set -euo pipefail
cd "$(dirname "$0")"

# What each kind of build needs, in one place for run.sh, test.sh and the
# package test.
program_packages=(g++ cmake make libcli11-dev nlohmann-json3-dev)
# debian/control's Build-Depends, the tests' among them, and what the
# source tarball is made with.
deb_packages=(dpkg-dev debhelper git libgtest-dev strace tmux)
# wine64 alone brings no wine or wineboot without the recommended packages;
# xvfb is the X server under which wine gives a new console a window.
windows_packages=(cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev googletest wine wine64 xvfb
  libcli11-dev nlohmann-json3-dev util-linux)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev pkg-config tmux strace util-linux
  libfuse3-dev fuse3 e2fsprogs xfsprogs
  dpkg-dev debhelper git file lintian clang-format-14)
# libFuzzer's runtime is only a Recommends of clang, which
# --no-install-recommends leaves out.
fuzz_packages=(clang libclang-rt-14-dev)
# The glyphs are made, and checked by the tests, with FreeType's Python
# binding; the browser tests drive chromium.
web_packages=(cmake make emscripten binaryen fonts-pc python3-freetype googletest chromium
  libcli11-dev nlohmann-json3-dev)

mode=tests
case ${1:-} in
  --program | --asan | --deb | --fuzz | --windows | --web) mode=${1#--}; shift ;;
esac
# What each mode installs; how it configures is its preset's.
configure=(--preset "$mode")
case $mode in
  tests | asan)
    packages=("${program_packages[@]}" "${test_packages[@]}")
    default_build=build; [[ $mode == tests ]] || default_build=build-asan ;;
  program)
    packages=("${program_packages[@]}")
    default_build=build ;;
  deb)
    packages=("${program_packages[@]}" "${deb_packages[@]}")
    default_build=build-deb ;;
  fuzz)
    packages=("${program_packages[@]}" "${fuzz_packages[@]}")
    default_build=build-fuzz
    configure=(-S fuzz -DCMAKE_CXX_COMPILER=clang++) ;;
  windows)
    packages=("${windows_packages[@]}")
    default_build=build-windows ;;
  web)
    packages=("${web_packages[@]}")
    # npm comes with node where node is not Debian's own.
    command -v npm >/dev/null || packages+=(npm)
    default_build=build-web
    # Debian's emscripten finds its node modules there when node is not
    # Debian's own.
    export NODE_PATH=/usr/share/nodejs ;;
esac
build=${1:-$default_build}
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

started=$SECONDS
if [[ $mode == deb ]]; then
  # dpkg-buildpackage writes beside the tree it builds, so it builds a copy
  # made from the upstream tarball and debian/, in the build folder.
  echo "building the Debian package in $build (dpkg-buildpackage) ..." >&2
  version=$(sed -n 's/^project(qvu VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  rm -rf "$build/qvu-$version"
  rm -f "$build"/qvu_* "$build"/qvu-dbgsym_*
  tarball=$(tools/make-orig-tarball.sh "$build" 2>>"$log") || failed "making the upstream tarball"
  tar -xzf "$tarball" -C "$build"
  cp -R debian "$build/qvu-$version/"
  (cd "$build/qvu-$version" && dpkg-buildpackage -us -uc) 2>&1 | progress || failed "packaging"
  debs=("$build"/qvu_*.deb)
  echo "built in $((SECONDS - started)) s: ${debs[*]}" >&2
  exit 0
fi

read -ra targets <<<"${QVU_TARGETS:-all}"
echo "building qvu in $build (${targets[*]}) ..." >&2
cmake "${configure[@]}" -B "$build" "$@" >>"$log" 2>&1 || failed "configuring"
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" 2>&1 | progress ||
  failed "building"

if [[ $mode == fuzz ]]; then
  echo "built in $((SECONDS - started)) s: $build/*_fuzz (fuzz/run.sh SECONDS runs them)" >&2
elif [[ $mode == web ]]; then
  # puppeteer-core for the browser tests, from npm, without a browser of its
  # own (they use Debian's chromium); without npm's network they skip.
  if [[ ${targets[*]} == all && ! -d $build/npm/node_modules/puppeteer-core ]]; then
    mkdir -p "$build/npm"
    (cd "$build/npm" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error \
      puppeteer-core@24) >>"$log" 2>&1 ||
      echo "setup: npm could not install puppeteer-core; the browser tests will skip" >&2
  fi
  zips=("$build"/qvu-*-web.zip)
  echo "built in $((SECONDS - started)) s: ${zips[*]} (./run.sh --web serves it; ctest in $build runs the tests)" >&2
elif [[ $mode == windows ]]; then
  rm -f "$build"/qvu-*-windows-x86_64.zip
  cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$build" >>"$log" 2>&1 || failed "packaging"
  zips=("$build"/qvu-*-windows-x86_64.zip)
  echo "built in $((SECONDS - started)) s: ${zips[*]} (ctest in $build runs the tests under wine)" >&2
else
  echo "built in $((SECONDS - started)) s: $build/qvu" >&2
fi
