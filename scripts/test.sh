#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: the release build with the
# real-host tests, then the library and tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"

bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure --parallel "$jobs" --timeout 900)

bash "$root/scripts/build.sh" "$root/build-asan" -DCANTREL_SANITIZE="address;undefined" -DCANTREL_BUILD_BENCH=OFF \
    --target cantrel_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$root/build-asan" && ctest --output-on-failure --parallel "$jobs" --timeout 1800)
