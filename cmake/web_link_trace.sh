#!/bin/sh
# Runs a link with the linker's --trace on and keeps its list of input files:
#   web_link_trace.sh LIST-FILE LINK-COMMAND...
# (Emscripten's emcc passes no --Map through to wasm-ld; --trace names every object and archive
# member the link takes, one a line.) Warnings and errors still reach the build's output.
list=$1
shift
"$@" >"$list.new" || { status=$?; cat "$list.new"; rm -f "$list.new"; exit $status; }
grep -v '^[^/]*warning' "$list.new" >"$list"
rm -f "$list.new"
