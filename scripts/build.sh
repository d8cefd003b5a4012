#!/usr/bin/env bash
# Configures and builds the project (Release, all cores) into a build folder.
# Usage: scripts/build.sh [build-dir] [cmake options...] [--target NAME...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true

configure=()
targets=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--target" ]; then targets+=(--target "$2"); shift 2; else configure+=("$1"); shift; fi
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${configure[@]}"
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
