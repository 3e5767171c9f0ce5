#!/usr/bin/env bash
# Installs what is missing, builds Tessary with its tests and benchmarks, and
# runs the tests. The exit code is the tests' verdict.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=ON
cmake --build build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300
