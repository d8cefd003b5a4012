#!/usr/bin/env bash
# Compiles every source of model/, engine/, plugin/ and ui/ for 64-bit ARM with the flags of the
# native build (syntax and types only: no code is generated or linked), so that a processor that
# is not x86 finds nothing x86-only outside the guards and the lanes build as generic vector code.
# Usage: scripts/cross-check.sh [native-build-dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cross=aarch64-linux-gnu-g++

command -v "$cross" >/dev/null || { echo "cross-check: $cross is missing (scripts/setup.sh installs it)" >&2; exit 1; }
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The editor includes the generated binary-data header.
cmake --build "$build" --target CantrelBinaryData >/dev/null

# One source: the native compile command with the cross compiler in place of the native one,
# checking only; the dependency and output options go.
check() {
    local src="$1" command
    command="$(ninja -C "$build" -t commands "CMakeFiles/Cantrel.dir/$src.o" | tail -n 1)"
    eval "set -- $command"
    local args=()
    # Past the launcher and the compiler: "cmake -E env ... ccache c++", or the compiler alone.
    while [ $# -gt 0 ] && [[ "$1" != -* ]]; do shift; done
    if [ "${1:-}" = "-E" ]; then
        shift
        while [ $# -gt 0 ] && [[ "$1" != -* ]]; do shift; done
    fi
    while [ $# -gt 0 ]; do
        case "$1" in
            -MT|-MF|-o) shift 2 ;;
            -MD|-c) shift ;;
            *) args+=("$1"); shift ;;
        esac
    done
    (cd "$build" && "$cross" "${args[@]}" -fsyntax-only) || { echo "cross-check: $src fails for aarch64" >&2; return 1; }
}
export -f check
export build cross

cd "$root"
ls model/*.cpp engine/*.cpp plugin/*.cpp ui/*.cpp | xargs -P "$(nproc)" -I{} bash -c 'check "$@"' _ {}
echo "cross-check: every source compiles for aarch64"
