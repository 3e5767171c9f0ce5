#!/usr/bin/env bash
# Installs what is missing, builds Tessary (Release) into build/ and starts it.
# Arguments are passed to the program (the first one is the configuration profile).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARY_BUILD_TESTS=OFF -DTESSARY_BUILD_BENCH=OFF >/dev/null
cmake --build build --target tessary tessary-cli
exec ./build/src/tessary "$@"
