#!/usr/bin/env bash
# Installs what is missing, builds everything (benchmarks included) and runs
# every test; then the platform, core and model tests again under AddressSanitizer and UBSan.
# Set RC_SKIP_ASAN=1 to leave the sanitizer pass out.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# RC_JOBS caps the parallel jobs on a shared machine.
jobs=${RC_JOBS:-$(nproc)}

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

if [ "${RC_SKIP_ASAN:-0}" != "1" ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs" --target sanitized_tests
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan -j "$jobs" -L '^(core|platform|model|sanitized)$'
fi
