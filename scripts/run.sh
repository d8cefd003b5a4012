#!/usr/bin/env bash
# Installs what is missing, builds, puts the plug-ins where hosts look and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build"

artefacts="$root/build/Cantrel_artefacts/Release"
mkdir -p "$HOME/.lv2" "$HOME/.vst3"
rm -rf "$HOME/.lv2/Cantrel.lv2" "$HOME/.vst3/Cantrel.vst3"
cp -r "$artefacts/LV2/Cantrel.lv2" "$HOME/.lv2/"
cp -r "$artefacts/VST3/Cantrel.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.lv2/Cantrel.lv2 and $HOME/.vst3/Cantrel.vst3"

if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set): the plug-ins are installed; not starting the standalone program."
    exit 0
fi
exec "$artefacts/Standalone/Cantrel"
