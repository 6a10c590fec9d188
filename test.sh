#!/usr/bin/env bash
# Builds qvu and runs every test: once in a normal build with warnings as
# errors, once under AddressSanitizer and UBSan. setup.sh switches the tests
# on in each, whatever an earlier run (./run.sh) left in the cache. Then the
# fuzz targets, built with clang in a tree of their own, each run briefly,
# the portable build (as for macOS and the BSDs) with clang++, the Windows
# build, cross-compiled with mingw-w64 and run under wine, and the
# browser's, built with emscripten.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
jobs=$(nproc)
# Each tree is a preset of CMakePresets.json (but the fuzz tree, whose
# source folder is fuzz/).
./setup.sh build -DQVU_WERROR=ON
ctest --preset tests -j"$jobs"
./setup.sh --asan build-asan -DQVU_WERROR=ON
ctest --preset asan -j"$jobs"
./setup.sh --fuzz build-fuzz
(cd build-fuzz && ctest --output-on-failure --no-tests=error -j"$jobs")
# The portable build: the plain POSIX calls of macOS and the BSDs on
# Linux, without the Linux extras, built with clang++; its in-process,
# command line and file tests.
./setup.sh build-portable -DQVU_WERROR=ON -DQVU_PORTABLE_POSIX=ON -DCMAKE_CXX_COMPILER=clang++
(cd build-portable && ctest --output-on-failure --no-tests=error -j"$jobs" -L 'unit|process|faults|build')
# qvu.exe, its tests and its zip, cross-compiled with mingw-w64; the tests
# run under wine (the verbs' table against build/qvu above).
./setup.sh --windows build-windows -DQVU_WERROR=ON
ctest --preset windows -j"$jobs"
# The site for browsers, built with emscripten: the screen tests in node,
# and the site in headless chromium (skipped, saying why, without
# puppeteer-core or chromium).
./setup.sh --web build-web -DQVU_WERROR=ON
ctest --preset web -j"$jobs"
