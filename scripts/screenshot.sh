#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Remakes the README's screenshot (resources/screenshot.png) from a real run: the program as
# built now, in a private X server with openbox, on the sample picture with the band around the
# lighthouse's lantern stretched to 150 percent. The window's client area is taken, at the
# size the AppStream metainfo names (902 x 721).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" --target quorrel
build=${QUORREL_BUILD_DIR:-$top/build}
out=${1:-$top/resources/screenshot.png}

source "$top/scripts/xsession.sh"
start_xsession

# Settings of its own: the band of rows 150 to 249 (the lantern), 150 percent, the window's size.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME/Korvex" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/Korvex/quorrel.conf" <<'EOF'
[CONFIG]
Scale=150
Selection="(0,150) 960x100"

[CONFIG.1280x1024]
MainFormPos="40,40,902,721"
MasterWidth=240
EOF
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$build/app/quorrel" "$top/resources/sample/Tower.png" &
program=$!
pids+=("$program")
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$program" --name 'Quorrel' | head -1)

# The preview is drawn once the picture is in: the shot is taken when two in a row agree.
previous=""
for _ in $(seq 1 40); do
  import -window "$window" "$work/shot.png"
  now=$(md5sum < "$work/shot.png")
  [ "$now" = "$previous" ] && break
  previous=$now
  sleep 0.5
done
size=$(identify -format '%wx%h' "$work/shot.png")
[ "$size" = "902x721" ] || { echo "screenshot: the window is $size, not 902x721" >&2; exit 1; }
convert "$work/shot.png" -strip "$out"
echo "screenshot: wrote $out ($size) from $("$build/app/quorrel" --version)"
