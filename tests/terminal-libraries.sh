#!/bin/sh
# `tidewell` answers in a terminal with Qt Core alone: none of Qt's GUI, widgets, SVG, D-Bus or network
# modules, no OpenGL and no X client library is loaded with it, and no libcurl, which the first request
# to an engine loads.
set -eu
found=$(ldd "$1" | grep -E 'libQt6(Gui|Widgets|Svg|DBus|OpenGL|Network)|libcurl|libGL|libEGL|libxcb|libX11' || true)
if [ -n "$found" ]; then
  echo "$1 loads libraries it must not load at start:"
  echo "$found"
  exit 1
fi
echo "$1 loads $(ldd "$1" | wc -l) libraries, none of the desktop's"
