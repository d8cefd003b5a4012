#!/usr/bin/env bash
# Makes docs/editor.png, the README's picture of the editor, anew: the standalone program's window
# as the window test photographs it, on the same Xvfb display with the same window manager, so the
# picture always shows the program as it is.
# Usage: scripts/screenshot.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$build" --target Cantrel_Standalone --target cantrel_window_tests
(cd "$build" && ctest --output-on-failure --no-tests=error -R '^window\.standalone\.opens$')

mkdir -p "$root/docs"
cp "$build/test-artefacts/standalone-editor.png" "$root/docs/editor.png"
echo "Wrote $root/docs/editor.png"
