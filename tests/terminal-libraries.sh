#!/bin/sh
# `tidewell` answers in a terminal without the desktop's libraries: none of Qt's GUI, widgets, SVG or
# D-Bus, no OpenGL and no X client library is loaded with it. Nor does it need libcurl itself, which the
# first request to an engine loads (on Debian 13 Qt Network's libproxy brings a libcurl of its own).
set -eu
found=$(ldd "$1" | grep -E 'libQt6(Gui|Widgets|Svg|DBus|OpenGL)|libGL|libEGL|libxcb|libX11' || true)
needed=$(readelf -d "$1" | grep NEEDED | grep libcurl || true)
if [ -n "$found$needed" ]; then
  echo "$1 loads libraries it must not load at start:"
  echo "$found$needed"
  exit 1
fi
echo "$1 loads $(ldd "$1" | wc -l) libraries, none of the desktop's, and needs no libcurl of its own"
