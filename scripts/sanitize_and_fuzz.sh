#!/usr/bin/env bash
# Builds the core and command-line tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, in build-asan), runs them, and then runs
# each libFuzzer target of tests/fuzz for a fixed time from its seed corpus.
# Any sanitizer report, failed test or fuzzer finding makes the exit code
# non-zero. FUZZ_SECONDS sets the time per target (default 25).
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS="${FUZZ_SECONDS:-25}"
BUILD=build-asan

step() {
  echo "== $* ($(date -u +%H:%M:%S))"
}

step "configure $BUILD"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 with line tables: readable sanitizer reports at a fraction of the
# compile time of a full optimised build.
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DTESSARY_BUILD_TESTS=ON -DTESSARY_BUILD_BENCH=OFF -DTESSARY_BUILD_FUZZ=ON \
  -DTESSARY_SANITIZE=address,undefined "${launcher[@]}"

step "build core_tests, cli_tests and the fuzz targets"
cmake --build "$BUILD" --target core_tests cli_tests tessary-cli fuzz_targets

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0"

step "core tests under the sanitizers"
"$BUILD/tests/core_tests" --gtest_brief=1
step "command-line tests under the sanitizers"
"$BUILD/tests/cli_tests" --gtest_brief=1

for target in fuzz_record_file fuzz_record_json fuzz_rich_text fuzz_config_json fuzz_store_json; do
  step "fuzz $target for ${FUZZ_SECONDS}s"
  work="$BUILD/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  "$BUILD/tests/fuzz/$target" "$work/corpus" "tests/fuzz/corpus/$target" \
    -max_total_time="$FUZZ_SECONDS" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 2>"$work/log" || {
    tail -n 60 "$work/log"
    echo "fuzzing $target found a fault; the input is in $work/artifacts" >&2
    exit 1
  }
  grep -E "^(stat::number_of_executed_units|#[0-9]+ *DONE)" "$work/log" || true
done
step "sanitizers and fuzzers done"
