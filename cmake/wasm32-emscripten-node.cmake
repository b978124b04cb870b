# WebAssembly with Debian's Emscripten, for programs run under node: the decomposition and its
# tests (preset web-decompose). Node 20 would fetch() the .wasm beside the script and fail on a
# plain path, hence --no-experimental-fetch; emcc itself needs NODE_PATH=/usr/share/nodejs to
# find Debian's acorn, which the preset sets.
find_program(LUMIVAR_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${LUMIVAR_NODE};--no-experimental-fetch")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# The all-colours test holds a few megabytes; the test programs end when main returns.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1")
