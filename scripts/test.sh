#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: a normal build with warnings as
# errors (with the English program and its window tests beside the build's language), then an
# address + undefined-behaviour sanitizer build, then the link tests under the thread sanitizer, and
# finally every fuzz target briefly over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)
# A compiler cache makes the four builds below and any later run much shorter; paths are hashed
# relative to this checkout so that a fresh clone elsewhere finds what an earlier one compiled.
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ740_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"

echo "== installed files and the Debian package"
./scripts/check-package.sh build

echo "== address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ740_SANITIZE=address,undefined \
    -DTQ740_BUILD_BENCH=OFF -DTQ740_ENGLISH_TESTS=OFF -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=undefined -O1" \
    >/dev/null
cmake --build build-asan -j "$jobs"
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== thread sanitizer (link)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ740_SANITIZE=thread -DTQ740_BUILD_UI=OFF \
    -DTQ740_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-O1" >/dev/null
cmake --build build-tsan -j "$jobs" --target link_tests
if [ -x build-tsan/tests/link_tests ]; then
    TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/link_tests
fi
echo "== fuzz smoke run (every target a few seconds over its corpus)"
./scripts/fuzz.sh 5
echo "== all tests passed"
