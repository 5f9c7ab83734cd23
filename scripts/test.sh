#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# ccache makes a rebuild of an unchanged tree take minutes instead of a quarter of an hour.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVEXA_WERROR=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
cmake --build build --parallel 2
# Every package the build used must come from the install script.
bash scripts/check-packages.sh build
# The Debian packages, installed and started on this machine.
bash scripts/check-debs.sh build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600
