#!/usr/bin/env bash
# Runs a command on an X display of its own: a fresh Xvfb (1920 x 1200, on a free display number
# from :100 up) with the openbox window manager, a fresh home folder (so the standalone's settings
# file starts empty), and everything ended when the command ends, however it ends.
# Usage: scripts/with-display.sh COMMAND [ARGS...]; the command's exit status is the script's.
#
# The window manager is not decoration: a JUCE program that is not a JUCEApplication exits as
# soon as it puts a window on a bare X server, because the window-manager atoms (WM_PROTOCOLS)
# that it looks up without creating are missing. A real window manager interns them and also
# gives windows the frames, focus and close messages that hosts expect.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/cantrel-display.XXXXXX")"
xvfb_pid=""
wm_pid=""

# Whatever the command left running (a program it started, when it crashed before ending it)
# carries this run's mark in its environment.
end_marked_processes() {
    local entry pid
    for entry in /proc/[0-9]*; do
        pid="${entry#/proc/}"
        [ "$pid" = "$$" ] && continue
        if { tr '\0' '\n' <"$entry/environ"; } 2>/dev/null | grep -qxF "CANTREL_DISPLAY_RUN=$work"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
}

finish() {
    local status=$?
    end_marked_processes
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A display number from 100 up, never :0: a JUCE program without DISPLAY (every headless test)
# connects to :0 if it can, and would then stop being headless. Xvfb writes the number to the
# descriptor once it accepts clients, or exits at once when another server holds the number.
start_xvfb() {
    local number=$1
    : >"$work/display"
    exec 3>"$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 200); do
        [ -s "$work/display" ] && return 0
        kill -0 "$xvfb_pid" 2>/dev/null || { wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""; return 1; }
        sleep 0.05
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    return 1
}
first=$((100 + $$ % 100))
for offset in $(seq 0 99); do
    start_xvfb $((100 + (first - 100 + offset) % 100)) && break
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start on any display from :100 to :199" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

mkdir -p "$work/home"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export NO_AT_BRIDGE=1  # GTK programs (jalv) would otherwise look for an accessibility bus

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# Ready once it has announced itself on the root window.
for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; echo "openbox did not start" >&2; exit 1; }
    sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "openbox did not come up" >&2; exit 1; }

export CANTREL_DISPLAY_RUN="$work"
set +e
"$@"
status=$?
set -e
exit "$status"
