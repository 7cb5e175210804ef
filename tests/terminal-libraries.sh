#!/bin/sh
# The terminal's program answers with Qt Core alone: none of Qt's GUI, widgets, SVG, D-Bus or network
# modules, no OpenGL and no X client library is loaded with it, and no libcurl, which the first request
# to an engine loads. `tidewell`, which becomes it, loads C's library and nothing else.
#   terminal-libraries.sh TERMINAL-PROGRAM LAUNCHER
set -eu
found=$(ldd "$1" | grep -E 'libQt6(Gui|Widgets|Svg|DBus|OpenGL|Network)|libcurl|libGL|libEGL|libxcb|libX11' || true)
if [ -n "$found" ]; then
  echo "$1 loads libraries it must not load at start:"
  echo "$found"
  exit 1
fi
echo "$1 loads $(ldd "$1" | wc -l) libraries, none of the desktop's"
beyond=$(ldd "$2" | grep -v -E 'linux-vdso|ld-linux|libc\.so' || true)
if [ -n "$beyond" ]; then
  echo "$2 loads more than C's library:"
  echo "$beyond"
  exit 1
fi
echo "$2 loads C's library alone"
