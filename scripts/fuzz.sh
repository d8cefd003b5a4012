#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each for a bounded time, all at
# once, from the committed seed corpus plus seeds freshly written by the program's own writers.
# A crash, a hang (-timeout), a leak, memory beyond -rss_limit_mb or any sanitizer report fails.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# A failing input is left in build-fuzz/findings/<target>/; mend the fault and keep the input in
# tests/data/fuzz-regressions/<target>/, which the unit tests replay.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
# A fixed seed by default, so that a run repeats the last one's search (a test run must not pass
# or fail by chance); CANTREL_FUZZ_SEED=0 lets libFuzzer pick one, to search further.
seed="${CANTREL_FUZZ_SEED:-1}"
build="$root/build-fuzz"
targets=(state patch_file contour syllables)

build_targets=(--target cantrel_fuzz_seeds)
for t in "${targets[@]}"; do build_targets+=(--target "fuzz_$t"); done
bash "$root/scripts/build.sh" "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCANTREL_FUZZ=ON -DCANTREL_BUILD_TESTS=OFF -DCANTREL_BUILD_BENCH=OFF "${build_targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

rm -rf "$build/seeds" "$build/work" "$build/findings"
(cd "$build" && ./fuzz/cantrel_fuzz_seeds seeds)

pids=()
for t in "${targets[@]}"; do
    mkdir -p "$build/work/$t" "$build/findings/$t"
    dict="$root/fuzz/xml.dict"
    [ "$t" = syllables ] && dict="$root/fuzz/syllables.dict"
    "$build/fuzz/fuzz_$t" "$build/work/$t" "$root/fuzz/corpus/$t" "$build/seeds/$t" \
        -dict="$dict" -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$t/" >"$build/findings/$t.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then
        echo "fuzz_$t: $(grep -E '^stat::number_of_executed_units' "$build/findings/$t.log" | awk '{print $2}') inputs, no fault"
    else
        failed=$((failed + 1))
        echo "fuzz_$t FAILED; its log ($build/findings/$t.log) ends:"
        tail -n 60 "$build/findings/$t.log"
    fi
done

echo "fuzz: $(( ${#targets[@]} - failed )) passed, $failed failed"
[ "$failed" -eq 0 ]
