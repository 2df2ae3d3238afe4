# SPDX-License-Identifier: MIT
# Sourced by the scripts that run the program in a private X server: a temporary folder of
# their own ($work), the processes they start (add each to pids), ended in reverse order (the
# program first, the X server last) with the folder removed when the script ends.
# start_xsession starts Xvfb, which picks a free display itself, and openbox on it, and
# exports DISPLAY.
work=$(mktemp -d "${TMPDIR:-/tmp}/quorrel-$(basename "$0" .sh).XXXXXX")
pids=()
end_xsession() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap end_xsession EXIT

start_xsession() {
  local display
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
  pids+=($!)
  if ! read -r -t 15 display <&3; then
    echo "$(basename "$0"): Xvfb did not announce a display" >&2
    exit 1
  fi
  export DISPLAY=":$display"
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
}
