#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#  1. the release build with the real-host tests, the window tests and the long run, through CTest;
#  2. the library and tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#  3. the concurrency tests under ThreadSanitizer;
#  4. every source compiled for 64-bit ARM (syntax and types), so nothing x86-only slips in;
#  5. a bounded libFuzzer run of every reader of outside input (clang, ASan and UBSan).
# Any sanitizer report, fuzzer crash, hang or leak fails the run.
# Each stage picks its tests by CTest label (tests/CMakeLists.txt) and fails when it finds none.
# Its --timeout is the limit of every test in it: no test sets one of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

bash "$root/scripts/setup.sh"

# Headless tests must see no display whatever this machine runs: without DISPLAY JUCE connects to
# :0, and with one it loads cursors (JUCE's GIF reader trips UBSan). Window tests make their own.
export DISPLAY=":9999"

bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure --parallel "$jobs" --no-tests=error --timeout 900)

# The long run is a release-build test: ten minutes of audio take too long under ASan.
bash "$root/scripts/build.sh" "$root/build-asan" -DCANTREL_SANITIZE="address;undefined" -DCANTREL_BUILD_BENCH=OFF \
    --target cantrel_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$root/build-asan" && ctest --output-on-failure --parallel "$jobs" --no-tests=error --timeout 1800 \
    -LE '^long$')

# The tests in which threads meet: the contour hand-off, the voice snapshot, parameter changes,
# the on-screen keyboard and host state calls while blocks are rendered.
bash "$root/scripts/build.sh" "$root/build-tsan" -DCANTREL_SANITIZE=thread -DCANTREL_BUILD_BENCH=OFF \
    --target cantrel_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"
(cd "$root/build-tsan" && ctest --output-on-failure --parallel "$jobs" --no-tests=error --timeout 1800 \
    -L '^threads$')
unset TSAN_OPTIONS

bash "$root/scripts/cross-check.sh" "$root/build"

bash "$root/scripts/fuzz.sh" "${CANTREL_FUZZ_SECONDS:-60}"
