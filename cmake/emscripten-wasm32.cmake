# Building for the browser with Debian's Emscripten (emscripten): wasm32 with threads, the
# libraries cross-built by scripts/build-web-deps.
#
# Threads need shared memory, so every object is compiled with -pthread; the program's main()
# runs on a worker of its own (-sPROXY_TO_PTHREAD, set where the program is linked), so that
# its waits never block the browser's thread. SIMD128 is on: every current browser runs it.
# Exact floating point as on the other builds (-ffp-contract=off, never -ffast-math; the top
# CMakeLists.txt adds both).
# Programs built here run under node (the decomposition's tests); node 20's fetch() would try
# to fetch the .wasm file by its path.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emcc runs its JavaScript tools under node, which finds acorn only there.
set(ENV{NODE_PATH} /usr/share/nodejs)

get_filename_component(LUMIVAR_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(LUMIVAR_WEB_DEPS "${LUMIVAR_SOURCE_ROOT}/build/web-deps/prefix"
    CACHE PATH "The cross-built libraries (scripts/build-web-deps)")
list(APPEND CMAKE_FIND_ROOT_PATH ${LUMIVAR_WEB_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the cross-built libraries' .pc files and nothing of the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${LUMIVAR_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_EXECUTABLE /usr/bin/pkg-config CACHE FILEPATH "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_C_FLAGS_INIT "-pthread -msimd128")
set(CMAKE_CXX_FLAGS_INIT "-pthread -msimd128")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-pthread")
