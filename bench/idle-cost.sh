#!/usr/bin/env bash
# The running program's idle cost on a desktop: CPU seconds per minute with the panel closed and open,
# and resident memory after ten minutes. Runs Tidewell under Xvfb with a tray host (trayer), opens the
# panel by clicking the tray icon, and reads /proc. Needs xvfb, trayer and xdotool; takes ~11 minutes.
#   bench/idle-cost.sh [path to tidewell]
set -euo pipefail
binary=${1:-build/src/tidewell}
display=:97
ticks=$(getconf CLK_TCK)

Xvfb $display -screen 0 1280x800x24 >/dev/null 2>&1 & xvfb=$!
sleep 1
DISPLAY=$display trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 & tray=$!
config=$(mktemp -d)
trap 'kill $app $tray $xvfb 2>/dev/null; rm -rf "$config"' EXIT
sleep 1
DISPLAY=$display XDG_CONFIG_HOME=$config "$binary" >/dev/null 2>&1 & app=$!
start=$(date +%s)

# Own CPU (utime + stime) and that of the finished tools it ran (cutime + cstime): lsof when the kernel
# scanner fails, the container client when an engine's forwarder may listen.
cpu() { awk '{print $14 + $15, $16 + $17}' "/proc/$app/stat"; }
minute() {
  local a b
  a=($(cpu)); sleep 60; b=($(cpu))
  echo "own $(echo "scale=2; (${b[0]} - ${a[0]}) / $ticks" | bc) s, tools $(echo "scale=2; (${b[1]} - ${a[1]}) / $ticks" | bc) s"
}

sleep 10
closed=$(minute)
# The tray icon sits at the right end of trayer's bar.
DISPLAY=$display xdotool mousemove 1268 12 click 1
sleep 2
open=$(minute)
DISPLAY=$display xdotool mousemove 1268 12 click 1
sleep $(( 600 - ($(date +%s) - start) ))
rss=$(awk '/VmRSS/ {print $2}' "/proc/$app/status")
echo "CPU seconds per minute, panel closed: $closed"
echo "CPU seconds per minute, panel open:   $open"
echo "Resident memory after 10 minutes:     $((rss / 1024)) MiB"
