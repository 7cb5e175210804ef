#!/bin/sh
# `tidewell` answers in a terminal without the desktop's libraries: none of Qt's GUI, widgets, SVG or
# D-Bus, no OpenGL and no X client library is loaded with it; nor libcurl, which the first request to
# an engine loads.
set -eu
found=$(ldd "$1" | grep -E 'libQt6(Gui|Widgets|Svg|DBus|OpenGL)|libGL|libEGL|libxcb|libX11|libcurl' || true)
if [ -n "$found" ]; then
  echo "$1 loads libraries it must not load at start:"
  echo "$found"
  exit 1
fi
echo "$1 loads $(ldd "$1" | wc -l) libraries, none of the desktop's and not libcurl"
