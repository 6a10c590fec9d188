#!/usr/bin/env bash
# Runs setup.sh with stand-ins for dpkg-query, apt-get, sudo and cmake and
# checks what it installs, what it asks an administrator for and how it
# configures; then, with the real cmake, that a build folder configured for
# the program alone gets its tests back from a plain ./setup.sh.
# Usage: setup_test.sh SOURCE_DIR
set -euo pipefail
source=$1
fail() { echo "setup_test: $*" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qvu-setup-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The cases without root run as nobody when the tests run as root.
chmod 755 "$scratch"
runner=()
((EUID != 0)) || runner=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
if ((EUID == 0)) && ! "${runner[@]}" true 2>/dev/null; then
  echo "setup_test: skipped: root here has no other user id to act as (a user namespace of root alone)"
  exit 77
fi

stand_ins=$scratch/stand-ins
mkdir "$stand_ins"
# dpkg-query reports the packages in QVU_TEST_MISSING as not installed.
cat >"$stand_ins/dpkg-query" <<'EOF'
#!/bin/bash
package=${!#}
[[ " $QVU_TEST_MISSING " == *" $package "* ]] && exit 1
printf 'install ok installed'
EOF
for tool in apt-get cmake cpack; do
  printf '#!/bin/bash\necho "%s $*" >>"$QVU_TEST_CALLS"\n' "$tool" >"$stand_ins/$tool"
done
# sudo -v succeeds when QVU_TEST_SUDO is "works"; otherwise it refuses.
cat >"$stand_ins/sudo" <<'EOF'
#!/bin/bash
if [[ $1 == -v ]]; then
  [[ $QVU_TEST_SUDO == works ]] && exit 0
  echo "nobody is not in the sudoers file." >&2
  exit 1
fi
echo sudo >>"$QVU_TEST_CALLS"
exec "$@"
EOF
chmod 755 "$stand_ins"/*
# Only these tools are on PATH besides the stand-ins, so that "no sudo" holds.
tools=$scratch/tools
mkdir "$tools"
for tool in bash env cat dirname nproc mkdir tail rm; do ln -s "$(command -v "$tool")" "$tools/$tool"; done

# Each case: a copy of setup.sh in a folder of its own.
# run_case SUDO(none|works|refuses) AS(user|root) MISSING -- setup.sh arguments...
run_case() {
  local sudo=$1 as=$2 missing=$3
  shift 4
  case_dir=$(mktemp -d "$scratch/case-XXXXXX")
  chmod 777 "$case_dir"
  cp "$source/setup.sh" "$case_dir/"
  : >"$case_dir/calls"
  chmod 666 "$case_dir/calls"
  local bin=$case_dir/bin
  mkdir "$bin"
  cp -P "$tools"/* "$bin/"
  local tool
  for tool in dpkg-query apt-get cmake cpack; do ln -s "$stand_ins/$tool" "$bin/$tool"; done
  [[ $sudo == none ]] || ln -s "$stand_ins/sudo" "$bin/sudo"
  local who=()
  [[ $as == root ]] || who=("${runner[@]}")
  status=0
  "${who[@]}" env -i PATH="$bin" QVU_TEST_MISSING="$missing" QVU_TEST_SUDO="$sudo" \
    QVU_TEST_CALLS="$case_dir/calls" ${QVU_TARGETS:+QVU_TARGETS="$QVU_TARGETS"} \
    ${QVU_NO_INSTALL:+QVU_NO_INSTALL=1} \
    bash "$case_dir/setup.sh" "$@" >"$case_dir/out" 2>&1 || status=$?
  calls=$(<"$case_dir/calls")
  out=$(<"$case_dir/out")
}
expect_refused() {
  local name=$1 line=$2
  ((status != 0)) || fail "$name: setup went on without the packages"
  [[ -z $calls ]] || fail "$name: ran $calls"
  grep -qxF "    $line" <<<"$out" || fail "$name: no line '$line' to hand on in:"$'\n'"$out"
}

# Missing packages, not root: without sudo, or with a sudo that refuses, the
# exact line to hand to an administrator, and nothing run.
run_case none user "libcli11-dev lintian" --
expect_refused "no sudo" "apt-get install --no-install-recommends libcli11-dev lintian"
grep -q "there is no sudo" <<<"$out" || fail "no sudo: the reason is not given: $out"
run_case refuses user "cmake" -- --program
expect_refused "sudo refuses" "apt-get install --no-install-recommends cmake"
grep -q "sudo refused" <<<"$out" || fail "sudo refuses: the reason is not given: $out"
QVU_NO_INSTALL=1 run_case works root "debhelper" -- --deb
expect_refused "QVU_NO_INSTALL" "apt-get install --no-install-recommends debhelper"

# With a working sudo: installed through it, then configured with the tests on.
run_case works user "g++ tmux" --
((status == 0)) || fail "working sudo: exit $status: $out"
expected="sudo
apt-get update -qq
sudo
apt-get install -y -qq --no-install-recommends g++ tmux
cmake --preset tests -B build
cmake --build build -j$(nproc) --target all"
[[ $calls == "$expected" ]] || fail "working sudo: ran"$'\n'"$calls"
grep -q '^installing: g++ tmux' <<<"$out" || fail "working sudo: no 'installing:' line: $out"
grep -q '^building qvu in build ' <<<"$out" || fail "working sudo: no 'building qvu' line: $out"

# As root: apt-get itself, no sudo.
if ((EUID == 0)); then
  run_case none root "make" -- build-x -DQVU_WERROR=ON
  ((status == 0)) || fail "root: exit $status: $out"
  expected="apt-get update -qq
apt-get install -y -qq --no-install-recommends make
cmake --preset tests -B build-x -DQVU_WERROR=ON
cmake --build build-x -j$(nproc) --target all"
  [[ $calls == "$expected" ]] || fail "root: ran"$'\n'"$calls"
fi

# The program alone needs none of the tests' packages and builds no tests.
QVU_TARGETS="qvu qvu-screens" run_case none user "libgtest-dev tmux strace lintian" -- --program
((status == 0)) || fail "--program: exit $status: $out"
expected="cmake --preset program -B build
cmake --build build -j$(nproc) --target qvu qvu-screens"
[[ $calls == "$expected" ]] || fail "--program: ran"$'\n'"$calls"
grep -q '^built in [0-9]* s: build/qvu$' <<<"$out" || fail "--program: no summary line: $out"

# The fuzz targets: clang and libFuzzer's runtime (a Recommends of clang),
# the tree of fuzz/ in build-fuzz, configured for clang.
run_case works user "clang libclang-rt-14-dev" -- --fuzz
((status == 0)) || fail "--fuzz: exit $status: $out"
expected="sudo
apt-get update -qq
sudo
apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
cmake -S fuzz -DCMAKE_CXX_COMPILER=clang++ -B build-fuzz
cmake --build build-fuzz -j$(nproc) --target all"
[[ $calls == "$expected" ]] || fail "--fuzz: ran"$'\n'"$calls"
# The sanitizer tree: the tests' packages, its own preset and folder.
run_case none user "" -- --asan
((status == 0)) || fail "--asan: exit $status: $out"
expected="cmake --preset asan -B build-asan
cmake --build build-asan -j$(nproc) --target all"
[[ $calls == "$expected" ]] || fail "--asan: ran"$'\n'"$calls"
# The Windows build: mingw-w64 and wine, the one source tree with the toolchain.
run_case none user "g++-mingw-w64-x86-64-posix wine" -- --windows
expect_refused "--windows" "apt-get install --no-install-recommends g++-mingw-w64-x86-64-posix wine"
run_case none user "" -- --windows
((status == 0)) || fail "--windows: exit $status: $out"
expected="cmake --preset windows -B build-windows
cmake --build build-windows -j$(nproc) --target all
cpack -G ZIP --config build-windows/CPackConfig.cmake -B build-windows"
[[ $calls == "$expected" ]] || fail "--windows: ran"$'\n'"$calls"

# The real cmake: a folder configured by --program (tests off) has its tests
# again after a plain ./setup.sh on it, as test.sh runs it.
real=$scratch/real
mkdir "$real"
ln -s "$stand_ins/dpkg-query" "$real/dpkg-query"
build=$scratch/build
tests_in() { (cd "$build" && ctest -N | sed -n 's/^Total Tests: //p'); }
PATH=$real:$PATH QVU_TEST_MISSING='' QVU_TARGETS=help "$source/setup.sh" --program "$build" 2>/dev/null ||
  fail "setup.sh --program failed: $(tail -n 20 "$build/setup.log")"
[[ $(tests_in) == 0 ]] || fail "--program configured $(tests_in) tests"
PATH=$real:$PATH QVU_TEST_MISSING='' QVU_TARGETS=help "$source/setup.sh" "$build" 2>/dev/null ||
  fail "setup.sh failed: $(tail -n 20 "$build/setup.log")"
count=$(tests_in)
((count > 0)) || fail "after ./setup.sh the folder still has no tests"
echo "setup_test: ok"
