#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause-Patent
# Makes the waveform pictures of docs/trying.md from chipset-sim's own output: each run is
# written with --vcd, opened in GTKWave with its saved layout under a virtual X server (Debian's
# gtkwave, xvfb, xdotool, imagemagick), and the window's picture is kept from the time ruler
# down, zoomed on one step.
#
#   docs/waveforms/make-pictures.sh [path to chipset-sim]
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
sim=${1:-$top/build/host-release/tools/chipset_sim/chipset-sim}
layouts=$top/docs/waveforms
for tool in gtkwave xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "make-pictures: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/chipset-waveforms.XXXXXX")
trap 'rm -rf "$work"' EXIT

# picture NAME STEP STEPS...: runs the steps, shows the step STEP (as the marker names it) to
# the end of the run, writes docs/NAME.png.
picture() {
  local name=$1 step=$2
  shift 2
  "$sim" --vcd "$work/$name.vcd" "$@" >/dev/null
  # The step's start is the time stamp before the marker's change; the end is the last one.
  local start end
  start=$(awk -v marker="s$step" '/^#/ { t = substr($1, 2) } $1 == marker { print t; exit }' \
    "$work/$name.vcd")
  end=$(awk '/^#/ { t = substr($1, 2) } END { print t }' "$work/$name.vcd")
  echo "gtkwave::setZoomRangeTimes $((start > 300 ? start - 300 : 0)) $end" >"$work/$name.tcl"
  local size
  size=$(sed -n 's/^\[size\] \([0-9]*\) \([0-9]*\)$/\1x\2/p' "$layouts/$name.gtkw")
  # shellcheck disable=SC2016
  timeout 60 xvfb-run -a -s "-screen 0 ${size}x24" bash -c '
    gtkwave -S "$1.tcl" "$1.vcd" "$2" >"$1.log" 2>&1 &
    viewer=$!
    trap "kill $viewer 2>/dev/null; wait $viewer 2>/dev/null" EXIT
    timeout 20 xdotool search --sync --onlyvisible --name GTKWave >/dev/null
    sleep 2
    import -window root "$1.png"
  ' make-pictures "$work/$name" "$layouts/$name.gtkw"
  # From the time ruler down and from the signal names right: the window's title, tool bar
  # and hierarchy pane say nothing about the run.
  convert "$work/$name.png" -crop "$((${size%x*} - 48))x$((${size#*x} - 116))+48+116" +repage \
    -colors 32 "$top/docs/$name.png"
  echo "docs/$name.png"
}

picture cold-reset reset_cold boot reset cold
picture gettime gettime boot gettime
